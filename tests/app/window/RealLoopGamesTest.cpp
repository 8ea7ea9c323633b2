// The falling-bricks and figure games in the window's own loop: what moves on its own keeps
// the loop stepping, input shows in the next frame, a frozen game lets it sleep, and the
// window always shows the state's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <optional>
#include <thread>

#include "games/figures/GameController1010.hpp"
#include "support/RealLoopChecks.hpp"
#include "support/TempDir.hpp"

using realloop::PageTo;
using realloop::Selector;
using realloop::ShowsTheState;
using testing_support::RealWindow;

namespace {

app::Options SeededIn(const testing_support::TempDir& dir) {
    app::Options o;
    o.seed = 7;
    o.dataDir = dir.path().string();
    return o;
}

int BrickX(RealWindow& w) { return w.session().State()["currentBrick"][0].get<int>(); }
int BrickY(RealWindow& w) { return w.session().State()["currentBrick"][1].get<int>(); }

// The first cell, bottom-up, where the slot's figure fits as turned.
std::optional<game::Cell> FirstFit(const game::GameController1010& game, const game::FigureController& slot) {
    const game::Cell size = game.BoardSize();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (game.IsCanPlaceFigure(x, y, slot)) return game::Cell{x, y};
    return std::nullopt;
}

}  // namespace

TEST(RealLoopGames, AFallingBrickDescendsAloneStepsLeftAtOnceAndStopsUnderThePauseScreen) {
    testing_support::TempDir dir;
    realloop::StoreBought(dir.path(), "falling");
    RealWindow w(SeededIn(dir));
    if (!w.ok()) GTEST_SKIP() << w.why();
    ASSERT_TRUE(w.RunUntilIdle());
    ASSERT_TRUE(PageTo(w, "falling"));
    ASSERT_FALSE(w.session().State()["locked"].get<bool>());
    ASSERT_EQ(BrickY(w), 7) << "a new brick enters at the top row";
    const int column = BrickX(w);

    // No input: the brick falls a row a second, and the loop never goes idle meanwhile, but
    // sleeps between the rows. Real time, in short runs: a loaded machine steps fewer frames
    // a second.
    const long steps = w.loop().steps(), fallTurns = w.loop().turns();
    for (double t = 0; t < 8 && BrickY(w) > 5; t += 0.5)
        ASSERT_TRUE(w.RunFor(0.5)) << "the loop went idle under a falling brick";
    EXPECT_LE(BrickY(w), 5) << "after " << w.loop().steps() - steps << " frames";
    EXPECT_GE(w.loop().steps() - steps, 60) << "every frame of game time is stepped";
    EXPECT_LE(w.loop().turns() - fallTurns, 30) << "a turn per row and a few more, not one per frame";
    // Right after the frame that shows a row, the loop sleeps until the next row is due.
    for (int i = 0; i < 4 && !w.loop().lastFrameChanged(); ++i)
        w.loop().RunOnce(app::WindowLoop::Until::Idle);
    ASSERT_TRUE(w.loop().lastFrameChanged());
    EXPECT_GE(w.loop().NextPlan().dueFrames, 20) << "asleep until the next row is due";
    EXPECT_EQ(BrickX(w), column);
    EXPECT_TRUE(ShowsTheState(w)) << "falling";

    // A Left key moves it one column, on screen in the very next frame.
    const int row = BrickY(w);
    w.Key(SDLK_LEFT);
    ASSERT_EQ(w.loop().RunOnce(app::WindowLoop::Until::Idle), app::WindowLoop::Result::Ran);
    EXPECT_EQ(BrickX(w), column - 1);
    EXPECT_TRUE(w.loop().lastFrameChanged());
    EXPECT_TRUE(ShowsTheState(w)) << "after Left";

    // Escape pauses: game time stops, and with it the loop.
    w.Key(SDLK_ESCAPE);
    ASSERT_TRUE(w.RunUntilIdle()) << "a paused game must let the loop sleep";
    ASSERT_TRUE(w.engine().Find("pauseScreen") && w.engine().Find("pauseScreen")->activeSelf());
    EXPECT_FALSE(w.loop().NextPlan().deadline.has_value());
    const int pausedAt = BrickY(w);
    EXPECT_LE(pausedAt, row);
    EXPECT_TRUE(ShowsTheState(w)) << "paused";
    // Really sleep: only an unrelated event pushed from another thread wakes the loop, once,
    // and that turn finds nothing to draw.
    const long turns = w.loop().turns(), drawn = w.loop().framesDrawn();
    std::thread later([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        SDL_Event nudge{};
        nudge.type = SDL_USEREVENT;
        SDL_PushEvent(&nudge);
    });
    const auto start = std::chrono::steady_clock::now();
    const auto result = w.loop().RunOnce();
    const double slept = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    later.join();
    EXPECT_EQ(result, app::WindowLoop::Result::Ran);
    EXPECT_GE(slept, 0.5);
    EXPECT_EQ(w.loop().turns(), turns + 1);
    EXPECT_EQ(w.loop().framesDrawn(), drawn) << "nothing new to present";
    EXPECT_EQ(BrickY(w), pausedAt) << "the brick stays put under the pause screen";
    EXPECT_TRUE(w.RunUntilIdle());

    // RESUME wakes the loop and the brick falls on from where it stopped.
    ASSERT_TRUE(w.Click("resumeButton"));
    for (double t = 0; t < 6 && BrickY(w) >= pausedAt; t += 0.5)
        ASSERT_TRUE(w.RunFor(0.5)) << "the loop went idle after RESUME";
    EXPECT_LT(BrickY(w), pausedAt);
    EXPECT_TRUE(ShowsTheState(w)) << "resumed";

    // Down drops it: it lands, and the next brick enters and falls with no more input.
    const int dropFrom = BrickY(w);
    w.Key(SDLK_DOWN);
    for (double t = 0; t < 6 && BrickY(w) <= dropFrom; t += 0.25)
        ASSERT_TRUE(w.RunFor(0.25)) << "the loop went idle after a drop";
    EXPECT_GT(BrickY(w), dropFrom) << "a new brick entered at the top";
    EXPECT_EQ(BrickX(w), column) << "in the entry column";
    EXPECT_FALSE(w.session().State()["isFalling"].get<bool>());
    EXPECT_TRUE(ShowsTheState(w)) << "after the drop";
}

TEST(RealLoopGames, ALockedFallingGameIsFrozenAndLetsTheLoopSleep) {
    testing_support::TempDir dir;
    RealWindow w(SeededIn(dir));
    if (!w.ok()) GTEST_SKIP() << w.why();
    ASSERT_TRUE(w.RunUntilIdle());
    ASSERT_TRUE(PageTo(w, "falling"));
    ASSERT_TRUE(w.session().State()["locked"].get<bool>());
    ASSERT_TRUE(w.RunUntilIdle()) << "a locked game's brick must not keep the loop awake";
    EXPECT_EQ(BrickY(w), 7);
    EXPECT_TRUE(ShowsTheState(w)) << "locked";
}

TEST(RealLoopGames, AFigureDraggedByTheMouseIsPlacedAndTheLoopGoesIdle) {
    testing_support::TempDir dir;
    realloop::StoreBought(dir.path(), "figures");
    RealWindow w(SeededIn(dir));
    if (!w.ok()) GTEST_SKIP() << w.why();
    ASSERT_TRUE(w.RunUntilIdle());
    ASSERT_TRUE(PageTo(w, "figures"));
    ASSERT_TRUE(w.RunUntilIdle()) << "a figure game at rest lets the loop sleep";
    EXPECT_TRUE(ShowsTheState(w)) << "start";

    auto* game = dynamic_cast<game::GameController1010*>(Selector(w.engine())->CurrentGame());
    ASSERT_NE(game, nullptr);
    game::FigureController* slot = game->Slot(0);
    ASSERT_NE(slot, nullptr);
    const auto bricks = static_cast<int>(slot->bricks.size());
    ASSERT_GT(bricks, 0);
    const std::optional<game::Cell> target = FirstFit(*game, *slot);
    ASSERT_TRUE(target.has_value());
    const auto filled = [&] {
        const auto f = game->FieldNumbers();
        return std::accumulate(f.begin(), f.end(), 0);
    };
    const int before = filled();
    const int score = w.session().State()["score"].get<int>();

    // Let go over the tray: refused, it glides back to its place and size with no more input.
    const engine::Vec2 press = game->PressPoint(*slot);
    w.Press(press);
    ASSERT_TRUE(w.RunUntilIdle());
    ASSERT_TRUE(slot->IsHeld());
    w.Release(press);
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_FALSE(slot->IsHeld());
    EXPECT_EQ(static_cast<int>(slot->bricks.size()), bricks);
    EXPECT_EQ(slot->rect().localScale(), slot->CachedScale());
    EXPECT_EQ(slot->rect().anchoredPosition(), slot->CachedPosition());
    EXPECT_EQ(filled(), before);
    EXPECT_TRUE(ShowsTheState(w)) << "back in the tray";

    // Press: the figure grows to full scale above the pointer, then the loop rests.
    w.Press(press);
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_TRUE(slot->IsHeld());
    EXPECT_EQ(slot->rect().localScale(), (engine::Vec2{1, 1}));
    EXPECT_TRUE(ShowsTheState(w)) << "held";

    // Drag over the board: halfway, then to where the corner lands on the target cell.
    const engine::Vec2 release = game->ReleasePoint(*slot, *target);
    w.Move({(press.x + release.x) / 2, (press.y + release.y) / 2});
    ASSERT_TRUE(w.RunUntilIdle());
    w.Move(release);
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_EQ(static_cast<int>(game->ShownPreview().cells.size()), bricks) << "the preview of a fit";
    EXPECT_TRUE(ShowsTheState(w)) << "dragged";

    // Release: placed with no further input, and then nothing is left to do.
    w.Release(release);
    ASSERT_TRUE(w.RunUntilIdle()) << "the loop should go idle after a placement";
    EXPECT_TRUE(slot->bricks.empty()) << "the slot's figure went onto the board";
    EXPECT_GE(w.session().State()["score"].get<int>(), score + bricks);
    EXPECT_TRUE(game->ShownPreview().cells.empty());
    const int lines = w.session().State()["score"].get<int>() - score - bricks;
    EXPECT_EQ(filled(), before + bricks - lines) << "the bricks stay unless a line cleared";
    EXPECT_FALSE(w.loop().NextPlan().deadline.has_value());
    EXPECT_FALSE(w.engine().HasPendingWork());
    EXPECT_TRUE(ShowsTheState(w)) << "placed";
}

// Turning the real window in the middle of play: a falling brick goes on falling from its
// row, and a figure held across the turn stays held and is placed on the turned board.
TEST(RealLoopGames, TurningTheWindowMidFallAndMidDragKeepsTheGameGoing) {
    testing_support::TempDir dir;
    engine::OpenPrefStore(dir.path())
        ->SetString("UserProgress", R"({"coins":0,"purchasedItems":["falling","figures"]})");
    RealWindow w(SeededIn(dir));
    if (!w.ok()) GTEST_SKIP() << w.why();
    ASSERT_TRUE(w.RunUntilIdle());
    ASSERT_TRUE(PageTo(w, "falling"));
    const game::BaseGameController* falling = Selector(w.engine())->CurrentGame();
    const int entered = BrickY(w), column = BrickX(w);
    for (double t = 0; t < 3 && BrickY(w) == entered; t += 0.1) ASSERT_TRUE(w.RunFor(0.1));
    const int row = BrickY(w);
    ASSERT_LT(row, entered);
    SDL_SetWindowSize(w.window().window(), 844, 390);
    ASSERT_TRUE(w.RunFor(0.1));
    EXPECT_EQ(w.session().State()["arrangement"], "wide");
    EXPECT_EQ(Selector(w.engine())->CurrentGame(), falling);
    EXPECT_EQ(BrickX(w), column);
    for (double t = 0; t < 3 && BrickY(w) == row; t += 0.1) ASSERT_TRUE(w.RunFor(0.1));
    EXPECT_EQ(BrickY(w), row - 1) << "the brick falls on from its row after the turn";
    EXPECT_TRUE(ShowsTheState(w)) << "falling, turned";

    ASSERT_TRUE(PageTo(w, "figures"));
    ASSERT_TRUE(w.RunUntilIdle());
    auto* game = dynamic_cast<game::GameController1010*>(Selector(w.engine())->CurrentGame());
    ASSERT_NE(game, nullptr);
    game::FigureController* slot = game->Slot(0);
    ASSERT_NE(slot, nullptr);
    const auto bricks = slot->bricks.size();
    const std::optional<game::Cell> target = FirstFit(*game, *slot);
    ASSERT_TRUE(target.has_value());
    const int score = w.session().State()["score"].get<int>();
    w.Press(game->PressPoint(*slot));
    ASSERT_TRUE(w.RunUntilIdle());
    ASSERT_TRUE(slot->IsHeld());
    SDL_SetWindowSize(w.window().window(), 540, 960);
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_EQ(w.session().State()["arrangement"], "tall");
    EXPECT_TRUE(slot->IsHeld()) << "the turn does not drop the held figure";
    // Where the target cell is now, on the upright board.
    const engine::Vec2 release = game->ReleasePoint(*slot, *target);
    w.Move(release);
    ASSERT_TRUE(w.RunUntilIdle());
    w.Release(release);
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_FALSE(slot->IsHeld());
    EXPECT_TRUE(slot->bricks.empty()) << "the slot's figure went onto the board";
    EXPECT_GE(w.session().State()["score"].get<int>(), score + static_cast<int>(bricks));
    EXPECT_TRUE(ShowsTheState(w)) << "placed, turned back";
}
