#pragma once
// A falling-bricks game for one test: built from the game's template on a board the size of
// an ASCII picture, with the picture, the falling brick's cell and the preview stored as the
// saved record before the controller starts.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "engine/Ref.hpp"
#include "games/falling/FallingTemplates.hpp"
#include "games/falling/GameController_2048Bricks.hpp"
#include "records/GameState.hpp"
#include "support/TestWorld.hpp"

namespace falling_testing {

inline constexpr const char* kGameId = "falling";
using Controls = game::GameController_2048Bricks::Controls;

// Cells of 100 x 100 on a board centred on the screen, no coins, no sounds, drops of 10 rows
// per second and merge moves of 0.1 s.
game::FallingSetup TestSetup(game::Cell bricksCount = {5, 8}, Controls controls = Controls::Swipe);

class FallingGame {
  public:
    // A game restored from `picture` (top row first) with the falling brick at `current` and
    // `next` on the preview. The controller has started when this returns; its first frame
    // lasted no time, so the descent timer starts at 0.
    static FallingGame FromAscii(testing_support::TestWorld& world, std::string_view picture,
                                 game::Cell current, int next, game::FallingSetup setup = TestSetup(),
                                 int score = 0, int topScore = 0);
    // A game with nothing saved under its id: it starts on a fresh board.
    static FallingGame Fresh(testing_support::TestWorld& world, game::FallingSetup setup = TestSetup());
    // Starts the controller from whatever the store and the progress cache hold for kGameId.
    static FallingGame Create(testing_support::TestWorld& world, game::FallingSetup setup);

    // Arrow keys, one frame each.
    void Key(engine::Key key);
    // Steps frames until the landing chain under way (or the next one) has finished: the next
    // brick has entered or the game is over. False when it takes more than `maxSeconds`.
    bool RunUntilChainDone(float maxSeconds = 30.f, float dt = 1.f / 60.f);
    // Drops the brick with the down arrow and waits for its chain.
    void DropAndSettle();

    game::GameController_2048Bricks& controller() const { return *controller_; }
    bool alive() const { return static_cast<bool>(controller_); }
    std::string Ascii() const;
    // The game's state, the falling brick on its board.
    game::Grid<int> Numbers() const { return controller_->RulesState().Field(); }
    // The bricks on the board, as they are shown.
    game::Grid<int> Shown() const { return controller_->Numbers(); }
    game::Cell Current() const { return controller_->CurrentBrick(); }
    int Next() const { return controller_->NextNumber(); }
    int Score() const;
    int TopScore() const;
    // The record stored under the game id (defaults when none is stored).
    std::shared_ptr<game::GameState2048Bricks> Saved() const;
    std::vector<int> SavedBoard() const;
    int GameOvers() const { return *gameOvers_; }
    // Screen centre of column i's touch area (tap mode).
    engine::Vec2 ColumnCenter(int i) const;
    void Destroy();

  private:
    FallingGame(testing_support::TestWorld& world, game::GameController_2048Bricks* controller);
    testing_support::TestWorld* world_;
    engine::Ref<game::GameController_2048Bricks> controller_;
    std::shared_ptr<int> gameOvers_ = std::make_shared<int>(0);
};

}  // namespace falling_testing
