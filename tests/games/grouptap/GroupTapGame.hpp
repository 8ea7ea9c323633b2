#pragma once
// A group-tap game for one test: built from the game's template on a board the size of an
// ASCII picture, with the picture stored as the saved board before the controller starts.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "engine/Ref.hpp"
#include "games/grouptap/GameController_Get11.hpp"
#include "games/grouptap/GroupTapTemplates.hpp"
#include "support/TestWorld.hpp"

namespace grouptap_testing {

inline constexpr const char* kGameId = "Get11";

// Cells of 100 x 100, no coins, and moves slow enough to watch frame by frame at 60 frames
// per second.
game::GroupTapSetup TestSetup(game::Cell bricksCount = {5, 5});

class GroupTapGame {
  public:
    // A game restored from `picture` (top row first); `score` and `topScore` go into the same
    // saved record. The controller has started when this returns.
    static GroupTapGame FromAscii(testing_support::TestWorld& world, std::string_view picture,
                                  game::GroupTapSetup setup = TestSetup(), int score = 0, int topScore = 0);
    // A game with nothing saved under its id: it starts on a fresh board, its first numbers
    // `scripted` when given.
    static GroupTapGame Fresh(testing_support::TestWorld& world, game::GroupTapSetup setup = TestSetup(),
                              std::deque<int> scripted = {});
    // Starts the controller from whatever the store and the progress cache hold for kGameId.
    static GroupTapGame Create(testing_support::TestWorld& world, game::GroupTapSetup setup,
                               std::deque<int> scripted = {});

    // Taps the brick in cell (x, y) through the engine (press and release, one frame).
    void Tap(int x, int y);
    // Steps frames until nothing moves or waits any more.
    void RunUntilIdle(float dt = 1.f / 60.f);

    game::GameController_Get11& controller() const { return *controller_; }
    bool alive() const { return static_cast<bool>(controller_); }
    // The live board as a picture, the way AsciiBoard prints it.
    std::string Ascii() const;
    game::Grid<int> Numbers() const { return controller_->Numbers(); }
    int Score() const;
    int TopScore() const;
    // The board of the record stored under the game id (empty when none is stored).
    std::vector<int> SavedBoard() const;
    // The log text of the record stored under the game id ("null" when it has none).
    std::string SavedLog() const;
    bool HasSavedRecord() const;
    int GameOvers() const { return *gameOvers_; }
    // Destroys the controller with its board (as paging away does).
    void Destroy();

  private:
    GroupTapGame(testing_support::TestWorld& world, game::GameController_Get11* controller);
    testing_support::TestWorld* world_;
    engine::Ref<game::GameController_Get11> controller_;
    std::shared_ptr<int> gameOvers_ = std::make_shared<int>(0);
};

}  // namespace grouptap_testing
