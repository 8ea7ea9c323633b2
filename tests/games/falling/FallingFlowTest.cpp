// The falling brick's flow: the fresh board, the descent rate, steering, drops, landing,
// saving, game over and restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FallingGame.hpp"
#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "engine/Time.hpp"
#include "games/falling/input/InputController.hpp"
#include "support/AsciiBoard.hpp"

using namespace falling_testing;
using engine::Key;
using game::Cell;
using testing_support::Ascii;
using testing_support::TestWorld;

namespace {

// The numbers accepted for a newly drawn brick, falling or previewed. A fresh bottom row is
// checked separately, since it goes up to 64 on six columns.
bool IsStartNumber(int n) { return n == 2 || n == 4 || n == 8 || n == 16; }

// Compares whole lines, so counting "스피드값 swipe 0" does not also count "스피드값 swipe 0.5".
int CountLines(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}

// A 3 x 6 board with nothing but the falling brick at the top of the middle column.
constexpr const char* kEmptyColumn = R"(
    . 2 .
    . . .
    . . .
    . . .
    . . .
    . . .
)";

}  // namespace

TEST(FallingFlow, FreshBoardFillsTheBottomRowOnceWithEachPowerAndEntersInTheMiddle) {
    struct Case {
        Cell size;
        Cell entry;
        std::vector<int> bottom;
    };
    // The entry cell is column width / 2, rounded down, in the top row; y counts up from the
    // bottom. Five columns and eight rows give (2, 7), six columns give (3, 7). The bottom row
    // holds as many powers of two as there are columns, starting at 2.
    const Case cases[] = {{{5, 8}, {2, 7}, {2, 4, 8, 16, 32}}, {{6, 8}, {3, 7}, {2, 4, 8, 16, 32, 64}}};
    for (const Case& c : cases)
        for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE(testing::Message() << c.size.x << " columns, seed " << seed);
            TestWorld world(seed);
            FallingGame game = FallingGame::Fresh(world, TestSetup(c.size));
            const game::Grid<int> board = game.Numbers();
            std::vector<int> bottom;
            for (int x = 0; x < c.size.x; ++x) bottom.push_back(board(x, 0));
            // The order within the row may differ from seed to seed, so a sorted copy is compared;
            // a repeated or missing power still fails.
            std::vector<int> sorted = bottom;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, c.bottom);
            EXPECT_EQ(game.Current(), c.entry);
            EXPECT_TRUE(IsStartNumber(board[c.entry])) << board[c.entry];
            EXPECT_TRUE(IsStartNumber(game.Next())) << game.Next();
            int bricks = 0;
            for (int n : board) bricks += n > 0;
            // One brick per column in the bottom row plus the falling one, which Numbers()
            // includes. A larger count would mean a stray brick in between.
            EXPECT_EQ(bricks, c.size.x + 1);
            EXPECT_EQ(game.Score(), 0);
        }
}

TEST(FallingFlow, StoredSpeedIsClampedPerControlMode) {
    struct Case {
        Controls controls;
        bool stored;
        float value;
        float expected;
        const char* log;
    };
    // NaN compares false with both limits, so clamping by comparisons alone can let it through;
    // the expected speed is the lower limit, 1. Its log text is left unchecked by the nullptr.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The speed is held between 1 and 2.5, and a key that was not stored reads as 0 and so becomes
    // 1. The log line shows the value before clamping: a stored 3 logs "swipe 3" while the speed
    // becomes 2.5.
    const Case cases[] = {
        {Controls::Swipe, false, 0, 1, "스피드값 swipe 0"},
        {Controls::Swipe, true, 0.5f, 1, "스피드값 swipe 0.5"},
        {Controls::Swipe, true, 3, 2.5f, "스피드값 swipe 3"},
        {Controls::Swipe, true, 1.7f, 1.7f, "스피드값 swipe 1.7"},
        {Controls::Swipe, true, nan, 1, nullptr},
        {Controls::Tap, true, 3, 2.5f, "스피드값 tap 3"},
        {Controls::Tap, false, 0, 1, "스피드값 tap 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.controls == Controls::Tap ? "tap " : "swipe ") << c.value);
        TestWorld world;
        const char* key = c.controls == Controls::Tap ? game::GameController_2048Bricks::kTapSpeedKey
                                                      : game::GameController_2048Bricks::kSwipeSpeedKey;
        // The other mode's key must not be read.
        const char* other = c.controls == Controls::Tap ? game::GameController_2048Bricks::kSwipeSpeedKey
                                                        : game::GameController_2048Bricks::kTapSpeedKey;
        // 2.2 lies inside the limits and equals none of the expected speeds, so reading the wrong
        // key would show up as 2.2 instead of being clamped to a passing value.
        world.prefs().SetFloat(other, 2.2f);
        if (c.stored) world.prefs().SetFloat(key, c.value);
        FallingGame game = FallingGame::Fresh(world, TestSetup({5, 8}, c.controls));
        EXPECT_FLOAT_EQ(game.controller().speed, c.expected);
        if (c.log) {
            EXPECT_EQ(CountLines(world.Log(), c.log), 1);
        }
    }
}

TEST(FallingFlow, BrickDescendsOneRowPerStepOfOneOverSpeedAndSavesEachStep) {
    TestWorld world;
    // Speed 2 means 1 / 2 = 0.5 s per row. Steps of 0.125 s are exact in binary, so four of them
    // make exactly 0.5 and the row is taken on the fourth step without a rounding margin.
    world.prefs().SetFloat(game::GameController_2048Bricks::kSwipeSpeedKey, 2);
    FallingGame game = FallingGame::FromAscii(world, kEmptyColumn, {1, 5}, 4);
    world.Step(3, 0.125f);  // 0.375 s
    EXPECT_EQ(game.Current(), (Cell{1, 5}));
    world.Step(1, 0.125f);  // 0.5 s
    EXPECT_EQ(game.Current(), (Cell{1, 4}));
    EXPECT_EQ(game.Saved()->CurrentBrick(), (Cell{1, 4}));
    // The save keeps the current cell and the board's numbers separately, so both are checked: if
    // just one moved, a restore would look for the falling brick in an empty cell.
    EXPECT_EQ(testing_support::ToAscii(testing_support::FromSavedBoard(game.SavedBoard(), 3, 6)), Ascii(R"(
        . . .
        . 2 .
        . . .
        . . .
        . . .
        . . .
    )"));
    world.Step(4, 0.125f);
    EXPECT_EQ(game.Current(), (Cell{1, 3}));
    EXPECT_EQ(game.Saved()->CurrentBrick(), (Cell{1, 3}));
}

TEST(FallingFlow, DropTakesTheFirstRowAtOnceAndTheRestAtFallSpeed) {
    TestWorld world;
    game::FallingSetup setup = TestSetup();
    setup.fallSpeed = 8;  // 0.125 s per row
    FallingGame game = FallingGame::FromAscii(world, kEmptyColumn, {1, 5}, 4, setup);
    game.Key(Key::Down);  // one frame of 1/60 s
    EXPECT_TRUE(game.controller().IsFalling());
    EXPECT_EQ(game.Current(), (Cell{1, 4}));
    world.Step(1, 0.1f);  // 0.117 s since the drop
    EXPECT_EQ(game.Current(), (Cell{1, 4}));
    world.Step(1, 0.01f);  // 0.127 s
    EXPECT_EQ(game.Current(), (Cell{1, 3}));
    // The drop is 0.127 s old here. Three more steps bring it to 0.252, 0.377 and 0.502 s, each
    // just past a multiple of 0.125, so each takes one row: 3 to 2, 1 and 0.
    world.Step(3, 0.125f);
    EXPECT_EQ(game.Current(), (Cell{1, 0}));
    EXPECT_EQ(game.Saved()->CurrentBrick(), (Cell{1, 0}));
    EXPECT_FALSE(game.controller().IsAnimating());
    world.Step(1, 0.125f);  // the next step finds row 0: it lands
    EXPECT_TRUE(game.controller().IsAnimating());
}

TEST(FallingFlow, SidewaysStepsStopAtWallsAndBricksAndDoNotSave) {
    struct Case {
        const char* name;
        const char* picture;
        Cell current;
        Key key;
        int column;
    };
    // The last member is the column the brick must end in: one to the side when that cell is free,
    // the starting column when a wall or a brick blocks it.
    const Case cases[] = {
        {"right", ". 2 .\n. . .\n. . .", {1, 2}, Key::Right, 2},
        {"left", ". 2 .\n. . .\n. . .", {1, 2}, Key::Left, 0},
        {"left wall", "2 . .\n. . .\n. . .", {0, 2}, Key::Left, 0},
        {"right wall", ". . 2\n. . .\n. . .", {2, 2}, Key::Right, 2},
        {"brick on the left", "4 2 .\n8 . .\n16 . .", {1, 2}, Key::Left, 1},
        {"brick on the right", ". 2 4\n. . 8\n. . 16", {1, 2}, Key::Right, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        FallingGame game = FallingGame::FromAscii(world, c.picture, c.current, 4);
        const std::vector<int> saved = game.SavedBoard();
        game.Key(c.key);
        EXPECT_EQ(game.Current(), (Cell{c.column, c.current.y}));
        EXPECT_EQ(game.Numbers()[game.Current()], 2);
        // A sideways step changes just the live board. The stored board and cell keep the position
        // from before the key press, so a restore at this point would put the brick back in its
        // old column.
        EXPECT_EQ(game.SavedBoard(), saved);
        EXPECT_EQ(game.Saved()->CurrentBrick(), c.current);
    }
}

TEST(FallingFlow, TapModeJumpsOverAClearRowOnlyAndReleaseDrops) {
    constexpr const char* kBoard = R"(
        . 4 2 . .
        . . . . .
        . . . . .
        2 4 8 16 32
    )";
    TestWorld world;
    FallingGame game = FallingGame::FromAscii(world, kBoard, {2, 3}, 8, TestSetup({5, 4}, Controls::Tap));
    // The presses below address columns by index, and ColumnCenter throws for a missing one, so
    // the test stops here if the tap columns were not built.
    ASSERT_EQ(game.controller().Columns().size(), 5u);
    using Phase = engine::PointerInput::Phase;
    // A pushed pointer event is handled in the next step. The step has zero length, so no descent
    // can move the brick between events and the row in the checks stays predictable.
    auto press = [&](int column) {
        world.engine().PushPointer({Phase::Down, game.ColumnCenter(column), 0});
        world.Step(1, 0.f);
    };
    auto release = [&](engine::Vec2 at) {
        world.engine().PushPointer({Phase::Up, at, 0});
        world.Step(1, 0.f);
    };

    // Column 0 is free in this row, but the way from column 2 leads through (1, 3), which is
    // taken. Checking the target cell alone would let the brick jump over its neighbour.
    press(0);  // the 4 beside it stands in the way
    EXPECT_EQ(game.Current(), (Cell{2, 3}));
    release(game.ColumnCenter(0));  // a release drops wherever the brick is
    EXPECT_TRUE(game.controller().IsFalling());
    EXPECT_EQ(game.Current(), (Cell{2, 2}));
    ASSERT_TRUE(game.RunUntilChainDone());

    // The next brick (8) enters at (2, 3): its own column does nothing, a clear one takes it.
    ASSERT_EQ(game.Current(), (Cell{2, 3}));
    press(2);
    EXPECT_EQ(game.Current(), (Cell{2, 3}));
    const engine::Vec2 onFour = game.ColumnCenter(4);
    // The press on column 2 has not been released, so these moves are a drag: the brick follows
    // from column to column and the drop waits for the release.
    world.engine().PushPointer({Phase::Move, game.ColumnCenter(3), 0});
    world.Step(1, 0.f);
    EXPECT_EQ(game.Current(), (Cell{3, 3}));
    world.engine().PushPointer({Phase::Move, onFour, 0});
    world.Step(1, 0.f);
    EXPECT_EQ(game.Current(), (Cell{4, 3}));
    EXPECT_FALSE(game.controller().IsFalling());
    release(onFour);
    EXPECT_TRUE(game.controller().IsFalling());
    EXPECT_EQ(game.Current(), (Cell{4, 2}));
}

TEST(FallingFlow, ColumnsAlternateShadesAndLineUpWithTheCells) {
    TestWorld world;
    FallingGame game = FallingGame::Fresh(world, TestSetup({5, 8}, Controls::Tap));
    const auto columns = game.controller().Columns();
    ASSERT_EQ(columns.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const engine::Object& column = *columns[static_cast<size_t>(i)];
        EXPECT_EQ(column.tag(), "Brick");
        EXPECT_EQ(column.siblingIndex(), i);
        // The shade depends on the column's index: even columns get alpha 0.2, odd ones 0.55.
        EXPECT_FLOAT_EQ(column.GetComponent<game::Brick>()->sprite->color.a, i % 2 == 0 ? 0.2f : 0.55f);
        const engine::Vec2 center = column.rect().worldCenter();
        // Row 4 is an arbitrary choice, as only x is compared; a column and its cells share the
        // same centre line.
        const engine::Vec2 cell = *game.controller().CellScreenPosition({i, 4});
        EXPECT_NEAR(center.x, cell.x, 0.01f);
        // TestSetup makes a cell 100 units high, so a column spanning 8 rows is 800 high.
        EXPECT_NEAR(column.rect().size().y, 800, 0.01f);
    }
}

TEST(FallingFlow, ArrowKeysSteerOnlyInSwipeMode) {
    for (Controls controls : {Controls::Swipe, Controls::Tap}) {
        SCOPED_TRACE(controls == Controls::Tap ? "tap" : "swipe");
        TestWorld world;
        FallingGame game =
            FallingGame::FromAscii(world, kEmptyColumn, {1, 5}, 4, TestSetup({3, 6}, controls));
        game.Key(Key::Left);
        game.Key(Key::Down);
        const bool swipe = controls == Controls::Swipe;
        // In swipe mode Left leads to column 0 and Down takes the first row at once, giving (0,
        // 4). In tap mode both keys do nothing, and the two short frames are far from the one
        // second a row takes, so the brick is still at (1, 5).
        EXPECT_EQ(game.Current(), swipe ? (Cell{0, 4}) : (Cell{1, 5}));
        EXPECT_EQ(game.controller().IsFalling(), swipe);
    }
}

TEST(FallingFlow, SteeringIsIgnoredDuringADropAndDuringTheChain) {
    TestWorld world;
    FallingGame game = FallingGame::FromAscii(world, R"(
        . 2 .
        . . .
        . . .
        . 2 .
    )",
                                              {1, 3}, 4);
    game.Key(Key::Down);
    game.Key(Key::Left);
    EXPECT_EQ(game.Current().x, 1);
    game.Key(Key::Down);  // a second drop changes nothing either
    while (!game.controller().IsAnimating()) world.Step();
    // The loop above stops in the first frame in which the brick has landed, so this picture is
    // taken while the chain is still running.
    const std::string landed = game.Ascii();
    const Cell at = game.Current();
    // Each press also runs a frame, so the board and the current cell must hold still over several
    // frames of the chain and not just at the moment of landing.
    for (Key k : {Key::Left, Key::Right, Key::Down}) game.Key(k);
    EXPECT_EQ(game.Current(), at);
    EXPECT_EQ(game.Ascii(), landed);
    ASSERT_TRUE(game.RunUntilChainDone());
    // The dropped 2 merged with the 2 at the bottom into a 4; the upper 4 is the preview brick
    // entering.
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        . 4 .
        . . .
        . . .
        . 4 .
    )"));
}

TEST(FallingFlow, AFrozenGameNeitherDescendsNorTakesKeys) {
    TestWorld world;
    FallingGame game = FallingGame::FromAscii(world, kEmptyColumn, {1, 5}, 4);
    engine::Time::setTimeScale(0);
    // Five seconds would be five rows at speed 1, so a descent that ignored the time scale could
    // not go unnoticed.
    world.RunFor(5);
    game.Key(Key::Left);
    game.Key(Key::Down);
    EXPECT_EQ(game.Current(), (Cell{1, 5}));
    EXPECT_FALSE(world.engine().Busy());  // the desktop loop may sleep
    engine::Time::setTimeScale(1);
    world.Step(1, 0.f);
    EXPECT_TRUE(world.engine().Busy());  // a descending brick keeps the frames coming
    // 1.05 s leaves a margin for the rounding of many added frame times and is still well short of
    // a second row.
    world.RunFor(1.05f);
    EXPECT_EQ(game.Current(), (Cell{1, 4}));
}

// A long frame leaves rows owed, caught up one a frame; a freeze right after holds the
// brick where it is until time runs again.
TEST(FallingFlow, RowsOwedFromALongFrameWaitWhileFrozen) {
    TestWorld world;
    FallingGame game = FallingGame::FromAscii(world, kEmptyColumn, {1, 5}, 4);
    world.Step(1, 3.f);  // three rows owed at one a second, the first taken now
    EXPECT_EQ(game.Current(), (Cell{1, 4}));
    engine::Time::setTimeScale(0);
    world.Step(5);
    EXPECT_EQ(game.Current(), (Cell{1, 4}));
    EXPECT_EQ(game.Saved()->CurrentBrick(), (Cell{1, 4}));
    engine::Time::setTimeScale(1);
    // The frame has zero length, so the row taken here comes from the rows still owed and not from
    // new time.
    world.Step(1, 0.f);
    EXPECT_EQ(game.Current(), (Cell{1, 3}));
}

TEST(FallingFlow, NextBrickEntersWithThePreviewNumberAndIsSaved) {
    TestWorld world;
    FallingGame game = FallingGame::FromAscii(world, R"(
        . 2 .
        . . .
        . . .
        . 8 .
    )",
                                              {1, 3}, 16);
    // The 2 comes to rest on the 8 without merging, so the single change at the top is the preview
    // 16 entering as the falling brick.
    game.DropAndSettle();
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        . 16 .
        . . .
        . 2 .
        . 8 .
    )"));
    EXPECT_EQ(game.Current(), (Cell{1, 3}));
    EXPECT_TRUE(IsStartNumber(game.Next()));
    EXPECT_FALSE(game.controller().IsFalling());
    const auto saved = game.Saved();
    const std::vector<int> live = game.controller().FieldNumbers();
    // Copied into a vector of std::int32_t because the saved field has that element type and
    // vectors of different types do not compare.
    EXPECT_EQ(saved->GetField(), std::vector<std::int32_t>(live.begin(), live.end()));
    EXPECT_EQ(saved->CurrentBrick(), (Cell{1, 3}));
    EXPECT_EQ(saved->NextBrick(), game.Next());
}

TEST(FallingFlow, TakenEntryCellEndsTheGameOnceAndTheNextStartIsFresh) {
    TestWorld world;
    {
        // The column is full and its numbers 2, 4 and 8 all differ, so no merge can free the entry
        // cell (1, 2) after the landing. The last two arguments are the score 30 and the top score
        // 50.
        FallingGame game = FallingGame::FromAscii(world, R"(
            . 2 .
            . 4 .
            . 8 .
        )",
                                                  {1, 2}, 4, TestSetup(), 30, 50);
        game.Key(Key::Down);  // nowhere to go: it lands where it is
        // Here the wait ends because the game-over count changed. IsAnimating stays true after the
        // end, so waiting for it to turn false would run into the time limit.
        ASSERT_TRUE(game.RunUntilChainDone());
        // Runs on after the end to give a repeated game over the time to show itself before the
        // count is checked.
        world.RunFor(2);
        EXPECT_EQ(game.GameOvers(), 1);
        EXPECT_EQ(CountLines(world.Log(), "게임오버"), 1);
        EXPECT_TRUE(game.controller().IsAnimating());
        // The record is still there with its scores, but its board is empty. That is the state
        // from which the next start below makes a fresh game, with score 0 and the top score kept.
        EXPECT_TRUE(game.SavedBoard().empty());
        EXPECT_EQ(game.Saved()->Score(), 30);
        EXPECT_EQ(game.controller().GameOverReason(), "No room for a new brick");
        const std::string frozen = game.Ascii();
        game.Key(Key::Left);
        world.RunFor(2);
        EXPECT_EQ(game.Ascii(), frozen);
        EXPECT_FALSE(world.engine().Busy());
        game.Destroy();
    }
    world.runtime().ReloadProgress();
    // Create, unlike Fresh and FromAscii, leaves the stored record alone, so this start depends on
    // what the finished game saved.
    FallingGame again = FallingGame::Create(world, TestSetup({3, 3}));
    EXPECT_EQ(again.Score(), 0);
    EXPECT_EQ(again.TopScore(), 50);
    EXPECT_EQ(again.Current(), (Cell{1, 2}));
    for (int x = 0; x < 3; ++x) EXPECT_GT(again.Numbers()(x, 0), 0);
}

TEST(FallingFlow, RestoreRebuildsBoardCurrentCellAndPreview) {
    constexpr const char* kBoard = R"(
        . . . . .
        . . . . .
        . . 4 . .
        . . . . .
        . . . . .
        . . . . .
        64 . . . .
        2 128 8 16 32
    )";
    TestWorld world;
    // The falling brick is at row 5, below the entry row 7, so a restore that merely let the
    // number enter again at the top would fail.
    FallingGame game = FallingGame::FromAscii(world, kBoard, {2, 5}, 16, TestSetup(), 120, 300);
    EXPECT_EQ(game.Ascii(), Ascii(kBoard));
    EXPECT_EQ(game.Current(), (Cell{2, 5}));
    EXPECT_EQ(game.Next(), 16);
    EXPECT_EQ(game.Score(), 120);
    world.RunFor(1.05f);  // one row down, saved
    game.Destroy();
    world.runtime().ReloadProgress();
    FallingGame again = FallingGame::Create(world, TestSetup());
    EXPECT_EQ(again.Current(), (Cell{2, 4}));
    EXPECT_EQ(again.Numbers()(2, 4), 4);
    EXPECT_EQ(again.Numbers()(0, 1), 64);
    EXPECT_EQ(again.Next(), 16);
    EXPECT_EQ(again.Score(), 120);
}

TEST(FallingFlow, UnusableSavedStateGivesAFreshGameOrANewBrick) {
    {
        SCOPED_TRACE("board of another size");
        TestWorld world;
        // This game exists only to leave a 3 x 3 record with score 40 and top score 90. Destroy
        // also runs a step before the larger game is created from the same record. The board and
        // the score are then given up, the top score is not.
        FallingGame::FromAscii(world, "2 . .\n4 . .\n8 . .", {0, 2}, 4, TestSetup(), 40, 90).Destroy();
        world.runtime().ReloadProgress();
        FallingGame game = FallingGame::Create(world, TestSetup({5, 8}));
        EXPECT_EQ(game.Current(), (Cell{2, 7}));
        EXPECT_EQ(game.Score(), 0);
        EXPECT_EQ(game.TopScore(), 90);
        for (int x = 0; x < 5; ++x) EXPECT_GT(game.Numbers()(x, 0), 0);
    }
    {
        SCOPED_TRACE("falling brick missing or off the board, preview 0");
        // (0, 2) is on the board but empty in the picture; (7, 9) and (-1, 0) lie beyond it on
        // either side, so both too large and negative coordinates must be caught before they index
        // the board. A preview of 0 is no brick number and has to be replaced.
        for (Cell current : {Cell{0, 2}, Cell{7, 9}, Cell{-1, 0}}) {
            TestWorld world;
            FallingGame game = FallingGame::FromAscii(world, ". . .\n. . .\n2 . 4", current, 0);
            EXPECT_EQ(game.Current(), (Cell{1, 2}));
            EXPECT_TRUE(IsStartNumber(game.Numbers()(1, 2)));
            EXPECT_TRUE(IsStartNumber(game.Next()));
            // No time has passed since the start, so the replacement brick was saved on entering
            // and not by a later row step.
            EXPECT_EQ(game.Saved()->CurrentBrick(), (Cell{1, 2}));
            EXPECT_EQ(game.GameOvers(), 0);
        }
    }
}

TEST(FallingFlow, StateExtrasForTheDriver) {
    TestWorld world;
    world.prefs().SetFloat(game::GameController_2048Bricks::kSwipeSpeedKey, 1.37f);
    FallingGame game = FallingGame::FromAscii(world, kEmptyColumn, {1, 5}, 8);
    nlohmann::ordered_json j;
    // ordered_json keeps the order of insertion, so the comparison also fixes the order of the
    // extras. A plain widening of 1.37f to double would print as 1.3700000047..., so the speed
    // must arrive in its short form.
    for (auto& [name, value] : game.controller().Extras()) j[name] = value;
    EXPECT_EQ(j.dump(), R"({"currentBrick":[1,5],"nextBrick":8,"speed":1.37,"controls":"Swipe",)"
                        R"("isFalling":false,"isAnimating":false})");
}

TEST(FallingFlow, TeardownRemovesItsSubscriptions) {
    TestWorld world;
    // The events are static and shared by the games in this process, so the counts are compared
    // with the starting value and not with zero.
    const int before = game::InputController::Left.Count() + game::InputController::Right.Count() +
                       game::InputController::Down.Count();
    FallingGame game = FallingGame::Fresh(world);
    const int during = game::InputController::Left.Count() + game::InputController::Right.Count() +
                       game::InputController::Down.Count();
    EXPECT_EQ(during, before + 3);
    // A handler left behind would still be called on the next key press, for a controller that no
    // longer exists, even in a later test.
    game.Destroy();
    const int after = game::InputController::Left.Count() + game::InputController::Right.Count() +
                      game::InputController::Down.Count();
    EXPECT_EQ(after, before);
}
