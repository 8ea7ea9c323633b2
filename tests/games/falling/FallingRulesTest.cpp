// The falling-bricks rules on plain boards: where the falling brick goes and lands, whether a
// new one has room, and the chain a landing sets off: groups collapse into the landed brick,
// the survivor is multiplied by the power of two nearest the group size, gravity closes the
// gaps and the chain repeats.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <deque>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FallingBoards.hpp"
#include "games/falling/rules/Game.hpp"
#include "games/falling/rules/Rules.hpp"
#include "records/GameState.hpp"
#include "support/AsciiBoard.hpp"

namespace game::rules::falling {
void PrintTo(const Fall& f, std::ostream* os) {
    *os << '(' << f.from.x << ", " << f.from.y << ") -> (" << f.to.x << ", " << f.to.y << ')';
}
}  // namespace game::rules::falling

namespace rules = game::rules::falling;
using game::Cell;
using game::Grid;
using testing_support::Ascii;
using testing_support::FromAscii;
using testing_support::ToAscii;

namespace {

// A picture with the falling brick at `current`, dropped: the game lands it where it comes
// to rest and plays the chain.
struct Drop {
    Grid<int> landed;
    Cell at;
    rules::Turn turn;
    std::vector<rules::Stage> stages;

    Drop(std::string_view picture, Cell current, int score = 0) : landed(FromAscii(picture)) {
        const rules::State start = falling_testing::StateOf(picture, current, 2, score);
        at = rules::LandingCell(start.board, current);
        std::swap(landed[current], landed[at]);
        turn = rules::Apply(start, rules::Move{at});
        stages = turn.stages;
    }
    const Grid<int>& end() const { return turn.state.board; }
    std::string Ascii() const { return ToAscii(end()); }
    int Score() const { return turn.state.score; }
    int Groups() const {
        int n = 0;
        for (const rules::Stage& s : stages) n += static_cast<int>(s.groups.size());
        return n;
    }
};

int Bricks(const Grid<int>& g) {
    int n = 0;
    for (int v : g) n += v > 0;
    return n;
}

// A draw that hands out the scripted values in order and notes the ranges asked for.
struct ScriptedDraw {
    std::deque<int> values;
    std::vector<std::pair<int, int>> asked;
    rules::Draw draw() {
        return [this](int min, int maxExclusive) {
            asked.push_back({min, maxExclusive});
            const int v = values.front();
            values.pop_front();
            return v;
        };
    }
};

}  // namespace

// ---------------------------------------------------------------- the falling brick

TEST(FallingRules, NewBricksEnterAtTheTopOfTheMiddleColumnWhileItIsFree) {
    EXPECT_EQ(rules::EntryCell({5, 8}), (Cell{2, 7}));
    EXPECT_EQ(rules::EntryCell({6, 8}), (Cell{3, 7}));
    EXPECT_EQ(rules::EntryCell({1, 1}), (Cell{0, 0}));
    EXPECT_TRUE(rules::HasRoomForNewBrick(FromAscii(". . .\n2 . 4\n2 4 8")));
    EXPECT_FALSE(rules::HasRoomForNewBrick(FromAscii(". 2 .\n. 4 .\n. 8 .")));
    EXPECT_FALSE(rules::HasRoomForNewBrick(FromAscii("2")));
}

TEST(FallingRules, TheFallingBrickLandsOnTheFirstBrickOrTheFloorBelowIt) {
    struct Case {
        const char* picture;
        Cell falling;
        Cell lands;
    };
    const Case cases[] = {
        {". 2 .\n. . .\n. . .\n. . .", {1, 3}, {1, 0}},
        {". 2 .\n. . .\n. . .\n. 8 .", {1, 3}, {1, 1}},
        {". 2 .\n. 4 .\n. 8 .", {1, 2}, {1, 2}},         // nowhere to go: it lands where it is
        {". 2 .\n. . .\n. 4 .\n. . .", {1, 3}, {1, 2}},  // a hole under a brick stays out of reach
        {"2 . 8\n. . 16", {0, 1}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(rules::LandingCell(FromAscii(c.picture), c.falling), c.lands);
    }
}

TEST(FallingRules, SidewaysMovesStopAtWallsAndBricksAndJumpOnlyOverAClearStretch) {
    struct Case {
        const char* name;
        const char* picture;
        Cell from;
        int column;
        bool moves;
    };
    constexpr const char* kRow = ". 4 2 . .\n. . . . .\n. . . . .\n2 4 8 16 32";
    const Case cases[] = {
        {"right", ". 2 .\n. . .\n. . .", {1, 2}, 2, true},
        {"left", ". 2 .\n. . .\n. . .", {1, 2}, 0, true},
        {"left wall", "2 . .\n. . .\n. . .", {0, 2}, -1, false},
        {"right wall", ". . 2\n. . .\n. . .", {2, 2}, 3, false},
        {"brick on the left", "4 2 .\n8 . .\n16 . .", {1, 2}, 0, false},
        {"brick on the right", ". 2 4\n. . 8\n. . 16", {1, 2}, 2, false},
        {"jump over a brick", kRow, {2, 3}, 0, false},
        {"its own column", kRow, {2, 3}, 2, false},
        {"jump over a clear stretch", kRow, {2, 3}, 4, true},
        {"off the board", kRow, {2, 4}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rules::CanShift(FromAscii(c.picture), c.from, c.column), c.moves);
    }
}

TEST(FallingRules, NewNumbersAndTheStartingRowComeFromTheDraws) {
    ScriptedDraw numbers{{1, 4}, {}};
    EXPECT_EQ(rules::NewBrickNumber(numbers.draw()), 2);
    EXPECT_EQ(rules::NewBrickNumber(numbers.draw()), 16);
    EXPECT_EQ(numbers.asked, (std::vector<std::pair<int, int>>{{1, 5}, {1, 5}}));

    // Each draw picks from the powers still left; a draw past either end takes the end.
    ScriptedDraw row{{2, 0, 99, -5, 0}, {}};
    EXPECT_EQ(rules::StartingRow(5, row.draw()), (std::vector<int>{8, 2, 32, 4, 16}));
    EXPECT_EQ(row.asked, (std::vector<std::pair<int, int>>{{0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}}));
}

TEST(FallingRules, SpeedStartsClampedAndRisesByAStepUpToTheCap) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> starts[] = {{0, 1},   {0.5f, 1}, {3, 2.5f}, {1.7f, 1.7f},
                                              {nan, 1}, {inf, 1},  {-inf, 1}};
    for (auto [stored, speed] : starts) EXPECT_FLOAT_EQ(rules::StartingSpeed(stored), speed) << stored;
    const std::pair<float, float> rises[] = {{1, 1.01f}, {2.495f, 2.5f}, {2.5f, 2.5f}};
    for (auto [before, after] : rises) EXPECT_FLOAT_EQ(rules::RaisedSpeed(before), after) << before;
}

// ---------------------------------------------------------------- merging

TEST(FallingRules, NearestPowerOfTwoTakesTheHigherOneHalfway) {
    const std::pair<int, int> cases[] = {{2, 2},  {3, 4},   {4, 4},   {5, 4},   {6, 8},  {7, 8},
                                         {11, 8}, {12, 16}, {13, 16}, {24, 32}, {40, 32}};
    for (auto [size, factor] : cases) EXPECT_EQ(rules::MergeFactor(size), factor) << "group of " << size;
}

TEST(FallingRules, LandingBesideAnEqualBrickMergesIntoTheLandedOne) {
    const Drop drop(R"(
        . 8 .
        . . .
        . . .
        8 . .
    )",
                    {1, 3});
    // It lands at (1, 0); the single 8 slides one cell into it.
    ASSERT_EQ(drop.stages.size(), 1u);
    ASSERT_EQ(drop.stages[0].groups.size(), 1u);
    const rules::MergeGroup& g = drop.stages[0].groups[0];
    EXPECT_EQ(g.meet, (Cell{1, 0}));
    EXPECT_EQ(g.cells, (std::vector<Cell>{{1, 0}, {0, 0}}));
    ASSERT_EQ(g.travels.size(), 1u);
    EXPECT_EQ(g.travels[0].from, (Cell{0, 0}));
    EXPECT_EQ(g.travels[0].path, (std::vector<Cell>{{1, 0}}));
    EXPECT_EQ(drop.Ascii(), Ascii(R"(
        . . .
        . . .
        . . .
        . 16 .
    )"));
    EXPECT_EQ(drop.Score(), 16);
}

TEST(FallingRules, GroupSizeSetsTheFactor) {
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
        const Drop drop(c.picture, {0, 3});
        ASSERT_EQ(drop.stages.size(), 1u);
        ASSERT_EQ(drop.stages[0].groups.size(), 1u);
        const rules::MergeGroup& g = drop.stages[0].groups[0];
        EXPECT_EQ(g.cells.size(), static_cast<size_t>(c.size));
        EXPECT_EQ(g.meet, drop.at);
        EXPECT_EQ(g.number, c.survivor);
        EXPECT_EQ(drop.end()(0, 0), c.survivor);
        EXPECT_EQ(drop.Score(), c.survivor);
        // The group became one brick.
        EXPECT_EQ(Bricks(drop.end()), Bricks(drop.landed) - (c.size - 1));
    }
}

// The farthest bricks set off first: each traveller's path runs through the group to the
// meeting cell, and of two equally short ways the one found first (up, down, left, right)
// wins.
TEST(FallingRules, TravellersFollowTheGroupToTheMeetingCell) {
    struct Case {
        const char* name;
        const char* picture;
        Cell meet;
        std::vector<rules::Travel> travels;
    };
    const Case cases[] = {
        {"a row",
         "2 . . . .\n. . . . .\n. . . . .\n2 2 64 128 64",
         {0, 1},
         {{{0, 0}, {{0, 1}}}, {{1, 0}, {{0, 0}, {0, 1}}}}},
        {"a square: up first",
         "2 . .\n. . .\n2 2 .\n2 2 .",
         {0, 2},
         {{{0, 1}, {{0, 2}}},
          {{0, 0}, {{0, 1}, {0, 2}}},
          {{1, 1}, {{0, 1}, {0, 2}}},
          {{1, 0}, {{1, 1}, {0, 1}, {0, 2}}}}},
        {"round a bend",
         "8 . .\n. . 4\n. . 8\n8 8 8",
         {0, 1},
         {{{0, 0}, {{0, 1}}},
          {{1, 0}, {{0, 0}, {0, 1}}},
          {{2, 0}, {{1, 0}, {0, 0}, {0, 1}}},
          {{2, 1}, {{2, 0}, {1, 0}, {0, 0}, {0, 1}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Grid<int> board = FromAscii(c.picture);
        const Drop drop(c.picture, {0, board.height() - 1});
        ASSERT_FALSE(drop.stages.empty());
        const rules::MergeGroup& g = drop.stages[0].groups.at(0);
        EXPECT_EQ(g.meet, c.meet);
        ASSERT_EQ(g.travels.size(), c.travels.size());
        for (size_t i = 0; i < c.travels.size(); ++i) {
            EXPECT_EQ(g.travels[i].from, c.travels[i].from) << i;
            EXPECT_EQ(g.travels[i].path, c.travels[i].path) << i;
        }
    }
}

TEST(FallingRules, LandingOnAnEqualBrickFallsIntoItsCellAndChainsOn) {
    // 4 on 4 makes an 8 that falls into the bottom row beside an 8: a second stage makes 16.
    const Drop drop(R"(
        . 4 .
        . . .
        . . .
        8 4 .
    )",
                    {1, 3});
    ASSERT_EQ(drop.stages.size(), 2u);
    EXPECT_EQ(drop.stages[0].falls, (std::vector<rules::Fall>{{{1, 1}, {1, 0}}}));
    EXPECT_EQ(ToAscii(drop.stages[0].merged), Ascii(". . .\n. . .\n. 8 .\n8 . ."));
    EXPECT_EQ(drop.Ascii(), Ascii(R"(
        . . .
        . . .
        . . .
        . 16 .
    )"));
    EXPECT_EQ(drop.Score(), 8 + 16);
    EXPECT_EQ(drop.Groups(), 2);
}

TEST(FallingRules, GravityClosesEveryGapAfterAMerge) {
    const Drop drop(R"(
        . 8 . .
        . . 32 2
        . . 8 4
        . 4 64 2
    )",
                    {1, 3});
    // The 8 beside the landed one slides in; 32 falls into its cell.
    EXPECT_EQ(drop.Ascii(), Ascii(R"(
        . . . .
        . . . 2
        . 16 32 4
        . 4 64 2
    )"));
    EXPECT_EQ(drop.Score(), 16);
    ASSERT_EQ(drop.stages.size(), 1u);
    EXPECT_EQ(drop.stages[0].falls, (std::vector<rules::Fall>{{{2, 2}, {2, 1}}}));
}

TEST(FallingRules, SeveralGroupsInOneStageAreAllPromotedAndScored) {
    // The landed 4 takes in the 4 beside it; the 16 above that falls next to another 16, and
    // the new 8 now sits on an 8: the second stage holds two groups.
    const Drop drop(R"(
        4 . . .
        . 16 . .
        . 4 16 .
        8 64 2 128
    )",
                    {0, 3});
    EXPECT_EQ(drop.Ascii(), Ascii(R"(
        . . . .
        . . . .
        . 32 . .
        16 64 2 128
    )"));
    EXPECT_EQ(drop.Score(), 8 + 16 + 32);
    ASSERT_EQ(drop.stages.size(), 2u);
    EXPECT_EQ(drop.stages[1].groups.size(), 2u);
    EXPECT_EQ(drop.Groups(), 3);
}

TEST(FallingRules, SurvivorsOfOneStageTakeTheirNumbersTogether) {
    // The landed 2 makes a 4 beside a 4, and the 8 above the taken 2 falls beside an 8. The
    // second stage's 8s do not take in the 4s' survivor, which is an 8 only once the stage
    // has met.
    const Drop drop(R"(
        . 2 . .
        . . . .
        . . 8 .
        4 . 2 8
    )",
                    {1, 3});
    ASSERT_EQ(drop.stages.size(), 2u);
    ASSERT_EQ(drop.stages[1].groups.size(), 2u);
    EXPECT_EQ(drop.stages[1].groups[0].number, 8);
    EXPECT_EQ(drop.stages[1].groups[1].cells, (std::vector<Cell>{{2, 0}, {3, 0}}));
    EXPECT_EQ(drop.Ascii(), Ascii(". . . .\n. . . .\n. . . .\n. 8 16 ."));
    EXPECT_EQ(drop.Score(), 4 + 8 + 16);
}

TEST(FallingRules, NoEqualNeighbourMeansNoStage) {
    const Drop drop(R"(
        . 2 .
        . . .
        . 4 .
    )",
                    {1, 2});
    EXPECT_TRUE(drop.stages.empty());
    EXPECT_EQ(drop.Ascii(), Ascii(". . .\n. 2 .\n. 4 ."));
    EXPECT_EQ(drop.Score(), 0);
    // A landing off the board, or on nothing, merges nothing either.
    EXPECT_TRUE(rules::Resolve(FromAscii("2 2"), {2, 0}).empty());
    EXPECT_TRUE(rules::Resolve(FromAscii(". 2\n2 2"), {0, 1}).empty());
}

TEST(FallingRules, SaturatesAtTheLargestNumber) {
    const Drop drop(". 1073741824 .\n. . .\n. 1073741824 .", {1, 2});
    const Drop fromHigh(". 1073741824 .\n. . .\n. 1073741824 .", {1, 2}, 2147483000);
    EXPECT_EQ(drop.end()(1, 0), INT_MAX);
    game::GameState2048Bricks state;
    state.SetScore(2147483000);
    for (const rules::Stage& s : drop.stages)
        for (const rules::MergeGroup& g : s.groups) state.SetScore(rules::ScoreAfter(state.Score(), g));
    EXPECT_EQ(state.Score(), INT_MAX);
    EXPECT_EQ(state.TopScore(), INT_MAX);
    EXPECT_EQ(fromHigh.Score(), INT_MAX);
}
