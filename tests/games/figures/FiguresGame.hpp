#pragma once
// A figure game for one test, built from the game's template. A board can be stored as an
// ASCII picture (top row first, 1 for a filled cell, `.` for a free one) together with the
// figures waiting in the slots, before the controller starts.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/Cell.hpp"
#include "engine/Ref.hpp"
#include "games/figures/FiguresTemplates.hpp"
#include "games/figures/GameController1010.hpp"
#include "records/GameState.hpp"
#include "support/TestWorld.hpp"

namespace figures_testing {

inline constexpr const char* kGameId = "figures";

// The carousel's layout with no coins and no sounds.
game::FiguresSetup TestSetup(game::Cell bricksCount = {10, 10});
// The same with the game's own coin chance: a game whose log the rules accept.
game::FiguresSetup StandardSetup();

struct Waiting {
    std::vector<int> figures;            // per slot: shape index or -1
    std::vector<float> figureRotations;  // per slot: degrees
};

class FiguresGame {
  public:
    // A game restored from `picture` with the given figures waiting; `score` and `topScore`
    // go into the same record. The controller has started when this returns.
    static FiguresGame FromAscii(testing_support::TestWorld& world, std::string_view picture, Waiting waiting,
                                 int score = 0, int topScore = 0, double coinProbability = 0);
    // Nothing stored under the game id: a fresh game.
    static FiguresGame Fresh(testing_support::TestWorld& world, game::FiguresSetup setup = TestSetup());
    // Starts the controller from whatever the store and the progress cache hold.
    static FiguresGame Create(testing_support::TestWorld& world, game::FiguresSetup setup = TestSetup());

    // Presses slot `slot` through the engine and steps until it is held at full scale; a
    // press frame of 0.1 s or more lifts it at once.
    void Press(int slot, float frame = 1.f / 60.f);
    // Drags the held slot so its figure's bounding box has its lower-left corner on cell
    // (x, y), one frame; then releases there, one frame.
    void DragTo(int slot, int x, int y);
    void DragToScreen(engine::Vec2 screen);
    void Release();
    void Drop(int slot, int x, int y, float pressFrame = 1.f / 60.f);

    game::GameController1010& controller() const { return *controller_; }
    game::FigureController& slot(int i) const { return *controller_->Slot(i); }
    // Drops the `pick`-th figure and cell (slots in order, cells columns outer) where the
    // rules say a waiting figure fits, lifted at once; false when none fits.
    bool DropAnywhere(size_t pick);
    bool alive() const { return static_cast<bool>(controller_); }
    // The live board as a picture of 1 and `.`.
    std::string Ascii() const;
    int Score() const;
    int TopScore() const;
    // The record stored under the game id (defaults when none is stored).
    std::unique_ptr<game::GameState1010> Saved() const;
    std::string SavedText() const;
    int GameOvers() const { return *gameOvers_; }
    int PointerUps(int slot) const { return (*pointerUps_)[static_cast<size_t>(slot)]; }
    void Destroy();

  private:
    FiguresGame(testing_support::TestWorld& world, game::GameController1010* controller);
    testing_support::TestWorld* world_;
    engine::Ref<game::GameController1010> controller_;
    std::shared_ptr<int> gameOvers_ = std::make_shared<int>(0);
    std::shared_ptr<std::vector<int>> pointerUps_;
    engine::Vec2 pointer_;
};

}  // namespace figures_testing
