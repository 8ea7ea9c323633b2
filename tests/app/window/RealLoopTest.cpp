// The window's own loop, run for real on SDL's offscreen driver: after each action, with no
// input after it, the window must show the same picture the headless renderer draws for
// the same state, and an idle window must not wake up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/Prefs.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "shell/GameSelector.hpp"
#include "support/RealWindow.hpp"

using testing_support::RealWindow;
using testing_support::SamePicture;

namespace {

game::GameSelector* Selector(engine::Engine& eng) {
    engine::Object* o = eng.Find("GameSelector");
    return o ? o->GetComponent<game::GameSelector>() : nullptr;
}

// Shows the window's state and the headless one side by side when they differ.
::testing::AssertionResult ShowsTheState(RealWindow& w) {
    std::string where;
    if (SamePicture(w.Screen(), w.Expected(), &where)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "window and headless pictures differ: " << where;
}

engine::Vec2 CellAt(game::GameSelector* sel, game::Cell c) {
    auto p = sel && sel->CurrentGame() ? sel->CurrentGame()->CellScreenPosition(c) : std::nullopt;
    EXPECT_TRUE(p.has_value()) << "no cell " << c.x << "," << c.y;
    return p.value_or(engine::Vec2{});
}

app::Options Seeded() {
    app::Options o;
    o.seed = 7;
    return o;
}

}  // namespace

TEST(RealLoop, RestartPlayAgainAndUnlockAreOnScreenWithoutFurtherInput) {
    // A board one move from its end (as in the headless game-over scenario): moving the brick
    // at (3, 0) left and dropping three previews fills it.
    testing_support::TempDir dir;
    {
        std::string f;
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 9; ++y) {
                const bool empty = y == 0 && (x == 0 || x == 1 || x == 2);
                f += std::string(f.empty() ? "" : ",") +
                     (empty ? "0" : std::to_string(16 << ((x + 2 * y) % 4)));
            }
        engine::OpenPrefStore(dir.path())
            ->SetString("path", R"({"score":40,"topScore":40,"field":[)" + f + "]}");
    }
    app::Options options = Seeded();
    options.dataDir = dir.path().string();
    RealWindow w(options);
    if (!w.ok()) GTEST_SKIP() << w.why();

    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_TRUE(w.window().shown()) << "shown once the first picture is complete";
    EXPECT_TRUE(ShowsTheState(w)) << "start";

    // Play the last move: the game ends and its panel shows.
    game::GameSelector* sel = Selector(w.engine());
    ASSERT_NE(sel, nullptr);
    ASSERT_NE(sel->CurrentGame(), nullptr);
    w.Click(CellAt(sel, {3, 0}));
    ASSERT_TRUE(w.RunFor(0.2)) << "the selected brick blinks";
    w.Click(CellAt(sel, {2, 0}));
    ASSERT_TRUE(w.RunUntilIdle());
    ASSERT_TRUE(sel->gameOver && sel->gameOver->activeSelf()) << "the move should end the game";
    EXPECT_TRUE(ShowsTheState(w)) << "game over";

    // PLAY AGAIN reloads the scene.
    ASSERT_TRUE(w.Click("gameOver/playAgain"));
    ASSERT_TRUE(w.RunUntilIdle());
    sel = Selector(w.engine());
    ASSERT_NE(sel, nullptr);
    EXPECT_FALSE(sel->gameOver && sel->gameOver->activeSelf());
    EXPECT_TRUE(ShowsTheState(w)) << "after PLAY AGAIN";

    // The top bar's restart reloads it too.
    ASSERT_TRUE(w.Click("restartButton"));
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_TRUE(ShowsTheState(w)) << "after restart";

    // Page to a locked game and unlock it with the testing key.
    ASSERT_TRUE(w.Click("previous"));
    ASSERT_TRUE(w.RunUntilIdle());
    sel = Selector(w.engine());
    ASSERT_FALSE(sel->isGameAvailable) << "the game before the first is locked on a new run";
    EXPECT_TRUE(ShowsTheState(w)) << "locked game";
    w.Key(SDLK_a);
    ASSERT_TRUE(w.RunUntilIdle());
    sel = Selector(w.engine());
    EXPECT_TRUE(sel->isGameAvailable);
    EXPECT_TRUE(ShowsTheState(w)) << "after unlocking";
}

TEST(RealLoop, AnIdleWindowSleepsWithNoTimeout) {
    RealWindow w(Seeded());
    if (!w.ok()) GTEST_SKIP() << w.why();
    ASSERT_TRUE(w.RunUntilIdle());
    // A selected brick blinks: frames keep coming while it does.
    game::GameSelector* sel = Selector(w.engine());
    ASSERT_NE(sel->CurrentGame(), nullptr);

    const app::WindowLoop::Plan plan = w.loop().NextPlan();
    EXPECT_FALSE(plan.deadline.has_value()) << "idle: no timer or routine is due";
    EXPECT_FALSE(w.engine().HasPendingWork());

    // Really block: only the quit pushed from another thread a second later may wake it.
    const long turns = w.loop().turns();
    std::thread later([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    const auto start = std::chrono::steady_clock::now();
    const auto result = w.loop().RunOnce();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    later.join();
    EXPECT_EQ(result, app::WindowLoop::Result::Quit);
    EXPECT_EQ(w.loop().turns(), turns + 1) << "one wake-up: the quit";
    EXPECT_GE(waited, 0.9);
}

TEST(RealLoop, ASelectedBrickRedrawsOnlyItsOwnBox) {
    RealWindow w(Seeded());
    if (!w.ok()) GTEST_SKIP() << w.why();
    ASSERT_TRUE(w.RunUntilIdle());
    game::GameSelector* sel = Selector(w.engine());
    auto* game = sel->CurrentGame();
    ASSERT_NE(game, nullptr);
    // Select the first brick on the board.
    const auto numbers = game->FieldNumbers();
    const game::Cell size = game->BoardSize();
    int cell = -1;
    for (int i = 0; i < static_cast<int>(numbers.size()); ++i)
        if (numbers[static_cast<std::size_t>(i)] > 0) {
            cell = i;
            break;
        }
    ASSERT_GE(cell, 0);
    w.Click(CellAt(sel, {cell / size.y, cell % size.y}));
    // The blink never ends: run a second of it.
    EXPECT_TRUE(w.RunFor(1.0)) << "a blinking brick keeps the loop stepping";
    const long steps = w.loop().steps(), turns = w.loop().turns(), drawn = w.loop().framesDrawn();
    const double start = engine::SdlWindow::Now();
    long largest = 0;
    for (double t = 0; t < 1.0; t += 0.1) {
        ASSERT_TRUE(w.RunFor(0.1));
        largest = std::max(largest, w.window().lastPresentPixels());
    }
    // Each run ends with a turn that may sleep past its end: count the time it took.
    const double took = engine::SdlWindow::Now() - start;
    EXPECT_GT(w.loop().steps() - steps, 40) << "game time runs on while it blinks";
    // A step of the blink a tenth of a second; a loaded machine may wake less often, never
    // more. Each wake-up shows a step and goes back to sleep: no turn after it for nothing.
    EXPECT_LE(w.loop().framesDrawn() - drawn, static_cast<long>(took * 10) + 1);
    EXPECT_GE(w.loop().framesDrawn() - drawn, 3);
    EXPECT_LE(w.loop().turns() - turns, w.loop().framesDrawn() - drawn + 1) << "one turn per blink step";
    EXPECT_LT(largest, 540 * 960 / 50) << "only the brick's box";
    EXPECT_TRUE(ShowsTheState(w));

    // Paused, the blink stops with game time, and the loop blocks with no timeout.
    w.Key(SDLK_ESCAPE);
    ASSERT_TRUE(w.RunUntilIdle()) << "a paused game with a brick selected must let the loop sleep";
    ASSERT_TRUE(w.engine().Find("pauseScreen") && w.engine().Find("pauseScreen")->activeSelf());
    EXPECT_FALSE(w.loop().NextPlan().deadline.has_value());
    EXPECT_FALSE(w.engine().HasPendingWork());
}

// Turning the real window sideways rearranges the scene in the next frame, taps land on the
// wide arrangement's buttons, and turning back restores the upright one; the game stays.
TEST(RealLoop, TurningTheWindowRearrangesTheSceneAndTapsStillLand) {
    testing_support::TempDir dir;
    app::Options options = Seeded();
    options.dataDir = dir.path().string();
    RealWindow w(options);
    if (!w.ok()) GTEST_SKIP() << w.why();
    ASSERT_TRUE(w.RunUntilIdle());
    const game::BaseGameController* shown = Selector(w.engine())->CurrentGame();
    const auto field = shown->FieldNumbers();
    SDL_SetWindowSize(w.window().window(), 844, 390);
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_EQ(w.session().State()["arrangement"], "wide");
    EXPECT_EQ(Selector(w.engine())->CurrentGame(), shown) << "the game goes on";
    EXPECT_EQ(shown->FieldNumbers(), field);
    const int index = Selector(w.engine())->CurrentGameIndex();
    ASSERT_TRUE(w.Click("next"));
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_EQ(Selector(w.engine())->CurrentGameIndex(), index + 1) << "the tap landed on NEXT";
    SDL_SetWindowSize(w.window().window(), 540, 960);
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_EQ(w.session().State()["arrangement"], "tall");
}
