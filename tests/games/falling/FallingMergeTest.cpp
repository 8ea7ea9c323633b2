// Landing chains as the controller plays them: the groups' moves, the logs, vibrations, speed
// steps and coins of each stage, and the board and score the rules' stages end on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "FallingGame.hpp"
#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "games/falling/rules/Rules.hpp"
#include "records/UserProgress.hpp"
#include "sdk/Vibration.hpp"
#include "support/AsciiBoard.hpp"
#include "ui/CoinVFX.hpp"

using namespace falling_testing;
using engine::Key;
using game::Cell;
using testing_support::Ascii;
using testing_support::TestWorld;

namespace {

// Counts entries equal to the whole line, so a longer log entry that merely contains the text is
// not counted.
int CountLines(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}

}  // namespace

// Follows one merge of two through every visible effect. A pair has factor 2, so 8 becomes 16, the
// score gains 16 and the speed takes one step from 1 to 1.01.
TEST(FallingMerge, LandingBesideAnEqualBrickMergesIntoTheLandedOne) {
    TestWorld world;
    FallingGame game = FallingGame::FromAscii(world, R"(
        . 8 .
        . . .
        . . .
        8 . .
    )",
                                              {1, 3}, 2);
    game.Key(Key::Down);
    // It lands at (1, 0); the single 8 slides one cell into it.
    ASSERT_TRUE(game.RunUntilChainDone());
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        . 2 .
        . . .
        . . .
        . 16 .
    )"));
    EXPECT_EQ(game.Score(), 16);
    EXPECT_FLOAT_EQ(game.controller().speed, 1.01f);
    EXPECT_FLOAT_EQ(world.prefs().GetFloat(game::GameController_2048Bricks::kSwipeSpeedKey), 1.01f);
    // The default setup plays in swipe mode, so the tap mode's stored speed has to stay unwritten.
    EXPECT_FALSE(world.prefs().HasKey(game::GameController_2048Bricks::kTapSpeedKey));
    const auto log = world.Log();
    EXPECT_EQ(CountLines(log, "머지"), 1);
    EXPECT_EQ(CountLines(log, "스와이프저장 1.01"), 1);
    EXPECT_EQ(sdk::Vibration::Count(), 1);
}

// The 2 lands at (0, 1), making a group of three. The brick at (0, 0) is one cell from the meeting
// cell and the one at (1, 0) is two, so at 0.1 s a cell the near one has to wait 0.1 s for both to
// arrive at 0.2 s.
TEST(FallingMerge, FarthestBricksSetOffFirstAndAllArriveTogether) {
    TestWorld world;
    FallingGame game = FallingGame::FromAscii(world, R"(
        2 . . . .
        . . . . .
        . . . . .
        2 2 64 128 64
    )",
                                              {0, 3}, 32);
    // Both references are taken before the drop, because BrickAt stops returning the bricks once
    // the group leaves the grid. They turn false when the bricks are gone, which the end of the
    // test relies on.
    const engine::Ref<game::NumberedBrick> near = game.controller().BrickAt({0, 0});
    const engine::Ref<game::NumberedBrick> far = game.controller().BrickAt({1, 0});
    const engine::Vec2 cell00 = *game.controller().CellScreenPosition({0, 0});
    const engine::Vec2 cell10 = *game.controller().CellScreenPosition({1, 0});
    game.Key(Key::Down);
    // The merge starts when the group leaves the grid.
    while (game.controller().BrickAt({1, 0})) world.Step();
    world.RunFor(0.05f);  // half a move
    ASSERT_TRUE(near && far);
    // Cells are 100 wide, so halfway is about 50 from either centre; the margin of 1 only rules
    // out a brick still resting on one of them.
    EXPECT_LT(far->rect().worldCenter().x, cell10.x - 1);
    EXPECT_GT(far->rect().worldCenter().x, cell00.x + 1);
    EXPECT_NEAR(near->rect().worldCenter().x, cell00.x, 0.01f);  // not yet moving
    EXPECT_NEAR(near->rect().worldCenter().y, cell00.y, 0.01f);
    world.RunFor(0.1f);  // both on the last step now, side by side
    ASSERT_TRUE(near && far);
    EXPECT_NEAR(far->rect().worldCenter().x, cell00.x, 0.01f);
    EXPECT_GT(near->rect().worldCenter().y, cell00.y + 1);
    EXPECT_NEAR(near->rect().worldCenter().y, far->rect().worldCenter().y, 0.01f);
    // This brings the time since the merge began to about 0.25 s, past the 0.2 s the longest path
    // takes, so both travellers must have been absorbed.
    world.RunFor(0.1f);
    EXPECT_FALSE(near);
    EXPECT_FALSE(far);
    ASSERT_TRUE(game.RunUntilChainDone());
    // Three bricks give factor 4, so 2 becomes 8. The survivor formed at (0, 1) and then fell into
    // the emptied cell below.
    EXPECT_EQ(game.Numbers()(0, 0), 8);
}

TEST(FallingMerge, SpeedRisesPerGroupUpToTheCapAndIsSavedForTheActiveMode) {
    struct Case {
        Controls controls;
        float stored;
        float expected;
        // The same key seeds the starting speed and is read back after the merge.
        const char* key;
        const char* log;
    };
    // The first case is already at the cap and must still be saved and logged. In the second,
    // 2.495 plus a step of 0.01 would be 2.505 and is cut to 2.5.
    const Case cases[] = {
        {Controls::Swipe, 2.5f, 2.5f, game::GameController_2048Bricks::kSwipeSpeedKey, "스와이프저장 2.5"},
        {Controls::Swipe, 2.495f, 2.5f, game::GameController_2048Bricks::kSwipeSpeedKey, "스와이프저장 2.5"},
        {Controls::Tap, 1, 1.01f, game::GameController_2048Bricks::kTapSpeedKey, "탭저장 1.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        TestWorld world;
        // The speed has to be stored before the game is built, since the controller has already
        // started when FromAscii returns.
        world.prefs().SetFloat(c.key, c.stored);
        FallingGame game =
            FallingGame::FromAscii(world, ". 8 .\n. . .\n. 8 .", {1, 2}, 2, TestSetup({3, 3}, c.controls));
        // Swipe mode drops by the down arrow; tap mode by a release on a column.
        if (c.controls == Controls::Tap)
            world.Tap(game.ColumnCenter(1));
        else
            game.Key(Key::Down);
        ASSERT_TRUE(game.RunUntilChainDone());
        EXPECT_EQ(game.Numbers()(1, 0), 16);
        EXPECT_FLOAT_EQ(game.controller().speed, c.expected);
        EXPECT_FLOAT_EQ(world.prefs().GetFloat(c.key), c.expected);
        EXPECT_EQ(CountLines(world.Log(), c.log), 1);
    }
}

TEST(FallingMerge, CoinPerMergingStageAtTheSurvivor) {
    // Probabilities of 0 and 1 take the chance out of the roll, so the coin count is exact
    // whatever the random seed.
    for (float probability : {0.f, 1.f}) {
        SCOPED_TRACE(probability);
        TestWorld world;
        game::RegisterCoinVFX();
        game::FallingSetup setup = TestSetup();
        setup.coinProbability = probability;
        // Two merging stages: one roll each.
        FallingGame game = FallingGame::FromAscii(world, ". 4 .\n. . .\n. . .\n8 4 .", {1, 3}, 2, setup);
        game.Key(Key::Down);
        bool effectSeen = false;
        // Stays true from the first animating frame on. Without it, the frames before the landing,
        // when nothing animates yet, would already end the loop.
        bool landed = false;
        // Steps by hand instead of calling RunUntilChainDone, because the short-lived effect has
        // to be looked for after every frame. The limit of 600 frames ends the loop if the chain
        // never finishes.
        for (int i = 0; i < 600 && !(landed && !game.controller().IsAnimating()); ++i) {
            world.Step();
            landed = landed || game.controller().IsAnimating();
            effectSeen = effectSeen || game.controller().object().GetComponentInChildren<game::CoinVFX>();
        }
        // 4 on 4 makes an 8, which falls beside the other 8 and makes 16: two stages with one
        // group each, hence two coins.
        EXPECT_EQ(game::UserProgress::Current().Coins(), probability > 0 ? 2 : 0);
        EXPECT_EQ(effectSeen, probability > 0);
        world.RunFor(1.6f);  // each effect lives 1.5 s
        EXPECT_EQ(game.controller().object().GetComponentInChildren<game::CoinVFX>(), nullptr);
    }
}

// The controller plays a landing's chain back as the rules give it: it ends on their board with
// the next brick entered and their score, and logs, vibrates and speeds up once a group.
TEST(FallingMerge, ChainsEndOnTheRulesBoardAndScoreWithALogAndASpeedStepPerGroup) {
    struct Case {
        const char* name;
        const char* picture;
        Cell current;
        int next;
        int score;
    };
    const Case cases[] = {
        {"group of 2", "2 . . . .\n. . . . .\n. . . . .\n2 64 128 64 128", {0, 3}, 32, 0},
        {"group of 3", "2 . . . .\n. . . . .\n. . . . .\n2 2 64 128 64", {0, 3}, 32, 0},
        {"group of 4", "2 . . . .\n. . . . .\n. . . . .\n2 2 2 64 128", {0, 3}, 32, 0},
        {"group of 5", "2 . . . .\n. . . . .\n. . . . .\n2 2 2 2 64", {0, 3}, 32, 0},
        {"group of 6", "2 . . . .\n. . . . .\n. . . . .\n2 2 2 2 2", {0, 3}, 32, 0},
        {"group of 7", "2 . . . .\n. . . . .\n. . . . 2\n2 2 2 2 2", {0, 3}, 32, 0},
        {"falls into its cell and chains on", ". 4 .\n. . .\n. . .\n8 4 .", {1, 3}, 2, 0},
        {"a brick falls two cells after the merge below it", "4 . .\n. 16 .\n. 4 .\n. 4 .", {0, 3}, 2, 0},
        {"gravity closes every gap", ". 8 . .\n. . 32 2\n. . 8 4\n. 4 64 2", {1, 3}, 2, 0},
        {"two groups in one stage", "4 . . .\n. 16 . .\n. 4 16 .\n8 64 2 128", {0, 3}, 2, 0},
        {"survivors take their numbers together", ". 2 . .\n. . . .\n. . 8 .\n4 . 2 8", {1, 3}, 2, 0},
        {"no equal neighbour", ". 2 .\n. . .\n. 4 .", {1, 2}, 8, 0},
        {"saturates", ". 1073741824 .\n. . .\n. 1073741824 .", {1, 2}, 2, 2147483000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        FallingGame game =
            FallingGame::FromAscii(world, c.picture, c.current, c.next, TestSetup(), c.score, c.score);
        game::Grid<int> expected = game.Numbers();
        const Cell landed = game::rules::falling::LandingCell(expected, c.current);
        std::swap(expected[c.current], expected[landed]);
        const std::vector<game::rules::falling::Stage> stages =
            game::rules::falling::Resolve(expected, landed);
        if (!stages.empty()) expected = stages.back().settled;
        expected[game::rules::falling::EntryCell(expected.size())] = c.next;
        int groups = 0;
        float speed = 1;
        for (const game::rules::falling::Stage& s : stages)
            for (size_t g = 0; g < s.groups.size(); ++g, ++groups)
                speed = game::rules::falling::RaisedSpeed(speed);

        game.DropAndSettle();
        EXPECT_EQ(game.Ascii(), testing_support::ToAscii(expected));
        EXPECT_EQ(game.Score(), game::rules::falling::ScoreAfter(c.score, stages));
        EXPECT_EQ(game.TopScore(), game.Score());
        EXPECT_EQ(CountLines(world.Log(), "머지"), groups);
        EXPECT_EQ(sdk::Vibration::Count(), groups);
        EXPECT_FLOAT_EQ(game.controller().speed, speed);
        EXPECT_EQ(world.prefs().HasKey(game::GameController_2048Bricks::kSwipeSpeedKey), groups > 0);
    }
}
