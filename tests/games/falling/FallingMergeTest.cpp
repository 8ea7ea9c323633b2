// Landing chains: groups collapse into the landed brick, the survivor is multiplied by the
// power of two nearest the group size, gravity closes the gaps and the chain repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FallingGame.hpp"
#include "core/records/UserProgress.hpp"
#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "sdk/Vibration.hpp"
#include "support/AsciiBoard.hpp"
#include "ui/CoinVFX.hpp"

using namespace falling_testing;
using engine::Key;
using game::Cell;
using testing_support::Ascii;
using testing_support::TestWorld;

namespace {

int CountLines(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}

int Bricks(const game::Grid<int>& g) {
    int n = 0;
    for (int v : g) n += v > 0;
    return n;
}

}  // namespace

TEST(FallingMerge, NearestPowerOfTwoTakesTheHigherOneHalfway) {
    const std::pair<int, int> cases[] = {{2, 2},  {3, 4},   {4, 4},   {5, 4},   {6, 8},  {7, 8},
                                         {11, 8}, {12, 16}, {13, 16}, {24, 32}, {40, 32}};
    for (auto [size, factor] : cases)
        EXPECT_EQ(game::falling::MergeFactor(size), factor) << "group of " << size;
}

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
    EXPECT_FALSE(world.prefs().HasKey(game::GameController_2048Bricks::kTapSpeedKey));
    const auto log = world.Log();
    EXPECT_EQ(CountLines(log, "머지"), 1);
    EXPECT_EQ(CountLines(log, "스와이프저장 1.01"), 1);
    EXPECT_EQ(sdk::Vibration::Count(), 1);
}

TEST(FallingMerge, GroupSizeSetsTheFactor) {
    struct Case {
        int size;
        const char* picture;
        int survivor;
    };
    // A 2 lands on the 2 at the bottom of column 0 and takes in every 2 that touches it.
    const Case cases[] = {
        {2, "2 . . . .\n. . . . .\n. . . . .\n2 64 128 64 128", 4},
        {3, "2 . . . .\n. . . . .\n. . . . .\n2 2 64 128 64", 8},
        {4, "2 . . . .\n. . . . .\n. . . . .\n2 2 2 64 128", 8},
        {5, "2 . . . .\n. . . . .\n. . . . .\n2 2 2 2 64", 8},
        {6, "2 . . . .\n. . . . .\n. . . . .\n2 2 2 2 2", 16},
        {7, "2 . . . .\n. . . . .\n. . . . 2\n2 2 2 2 2", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group of " << c.size);
        TestWorld world;
        FallingGame game = FallingGame::FromAscii(world, c.picture, {0, 3}, 32);
        const int before = Bricks(game.Numbers());
        game.DropAndSettle();
        const game::Grid<int> after = game.Numbers();
        EXPECT_EQ(after(0, 0), c.survivor);
        EXPECT_EQ(game.Score(), c.survivor);
        // The group became one brick; the next brick entered.
        EXPECT_EQ(Bricks(after), before - (c.size - 1) + 1);
        EXPECT_EQ(CountLines(world.Log(), "머지"), 1);
    }
}

TEST(FallingMerge, FarthestBricksSetOffFirstAndAllArriveTogether) {
    TestWorld world;
    FallingGame game = FallingGame::FromAscii(world, R"(
        2 . . . .
        . . . . .
        . . . . .
        2 2 64 128 64
    )",
                                              {0, 3}, 32);
    const engine::Ref<game::NumberedBrick> near = game.controller().BrickAt({0, 0});
    const engine::Ref<game::NumberedBrick> far = game.controller().BrickAt({1, 0});
    const engine::Vec2 cell00 = *game.controller().CellScreenPosition({0, 0});
    const engine::Vec2 cell10 = *game.controller().CellScreenPosition({1, 0});
    game.Key(Key::Down);
    // The merge starts when the group leaves the grid.
    while (game.controller().BrickAt({1, 0})) world.Step();
    world.RunFor(0.05f);  // half a move
    ASSERT_TRUE(near && far);
    EXPECT_LT(far->rect().worldCenter().x, cell10.x - 1);
    EXPECT_GT(far->rect().worldCenter().x, cell00.x + 1);
    EXPECT_NEAR(near->rect().worldCenter().x, cell00.x, 0.01f);  // not yet moving
    EXPECT_NEAR(near->rect().worldCenter().y, cell00.y, 0.01f);
    world.RunFor(0.1f);  // both on the last step now, side by side
    ASSERT_TRUE(near && far);
    EXPECT_NEAR(far->rect().worldCenter().x, cell00.x, 0.01f);
    EXPECT_GT(near->rect().worldCenter().y, cell00.y + 1);
    EXPECT_NEAR(near->rect().worldCenter().y, far->rect().worldCenter().y, 0.01f);
    world.RunFor(0.1f);
    EXPECT_FALSE(near);
    EXPECT_FALSE(far);
    ASSERT_TRUE(game.RunUntilChainDone());
    EXPECT_EQ(game.Numbers()(0, 0), 8);
}

TEST(FallingMerge, LandingOnAnEqualBrickFallsIntoItsCellAndChainsOn) {
    TestWorld world;
    // 4 on 4 makes an 8 that falls into the bottom row beside an 8: a second stage makes 16.
    FallingGame game = FallingGame::FromAscii(world, R"(
        . 4 .
        . . .
        . . .
        8 4 .
    )",
                                              {1, 3}, 2);
    game.DropAndSettle();
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        . 2 .
        . . .
        . . .
        . 16 .
    )"));
    EXPECT_EQ(game.Score(), 8 + 16);
    EXPECT_EQ(CountLines(world.Log(), "머지"), 2);
    EXPECT_FLOAT_EQ(game.controller().speed, 1.02f);
}

TEST(FallingMerge, GravityClosesEveryGapAfterAMerge) {
    TestWorld world;
    FallingGame game = FallingGame::FromAscii(world, R"(
        . 8 . .
        . . 32 2
        . . 8 4
        . 4 64 2
    )",
                                              {1, 3}, 2);
    game.DropAndSettle();
    // The 8 beside the landed one slides in; 32 falls into its cell.
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        . . 2 .
        . . . 2
        . 16 32 4
        . 4 64 2
    )"));
    EXPECT_EQ(game.Score(), 16);
}

TEST(FallingMerge, SeveralGroupsInOneStageAreAllPromotedAndScored) {
    TestWorld world;
    // The landed 4 takes in the 4 beside it; the 16 above that falls next to another 16, and
    // the new 8 now sits on an 8: the second stage holds two groups.
    FallingGame game = FallingGame::FromAscii(world, R"(
        4 . . .
        . 16 . .
        . 4 16 .
        8 64 2 128
    )",
                                              {0, 3}, 2);
    game.DropAndSettle();
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        . . 2 .
        . . . .
        . 32 . .
        16 64 2 128
    )"));
    EXPECT_EQ(game.Score(), 8 + 16 + 32);
    EXPECT_EQ(CountLines(world.Log(), "머지"), 3);
    EXPECT_FLOAT_EQ(game.controller().speed, 1.03f);
}

TEST(FallingMerge, NoEqualNeighbourMeansOneQuietStage) {
    TestWorld world;
    FallingGame game = FallingGame::FromAscii(world, R"(
        . 2 .
        . . .
        . 4 .
    )",
                                              {1, 2}, 8);
    game.DropAndSettle();
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        . 8 .
        . 2 .
        . 4 .
    )"));
    EXPECT_EQ(game.Score(), 0);
    EXPECT_EQ(CountLines(world.Log(), "머지"), 0);
    EXPECT_FLOAT_EQ(game.controller().speed, 1);
    EXPECT_FALSE(world.prefs().HasKey(game::GameController_2048Bricks::kSwipeSpeedKey));
}

TEST(FallingMerge, SpeedRisesPerGroupUpToTheCapAndIsSavedForTheActiveMode) {
    struct Case {
        Controls controls;
        float stored;
        float expected;
        const char* key;
        const char* log;
    };
    const Case cases[] = {
        {Controls::Swipe, 2.5f, 2.5f, game::GameController_2048Bricks::kSwipeSpeedKey, "스와이프저장 2.5"},
        {Controls::Swipe, 2.495f, 2.5f, game::GameController_2048Bricks::kSwipeSpeedKey, "스와이프저장 2.5"},
        {Controls::Tap, 1, 1.01f, game::GameController_2048Bricks::kTapSpeedKey, "탭저장 1.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        TestWorld world;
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
        bool landed = false;
        for (int i = 0; i < 600 && !(landed && !game.controller().IsAnimating()); ++i) {
            world.Step();
            landed = landed || game.controller().IsAnimating();
            effectSeen = effectSeen || game.controller().object().GetComponentInChildren<game::CoinVFX>();
        }
        EXPECT_EQ(game::UserProgress::Current().Coins(), probability > 0 ? 2 : 0);
        EXPECT_EQ(effectSeen, probability > 0);
        world.RunFor(1.6f);  // each effect lives 1.5 s
        EXPECT_EQ(game.controller().object().GetComponentInChildren<game::CoinVFX>(), nullptr);
    }
}

TEST(FallingMerge, SaturatesAtTheLargestNumber) {
    TestWorld world;
    FallingGame game = FallingGame::FromAscii(world, ". 1073741824 .\n. . .\n. 1073741824 .", {1, 2}, 2,
                                              TestSetup(), 2147483000, 2147483000);
    game.DropAndSettle();
    EXPECT_EQ(game.Numbers()(1, 0), 2147483647);
    EXPECT_EQ(game.Score(), 2147483647);
    EXPECT_EQ(game.TopScore(), 2147483647);
}
