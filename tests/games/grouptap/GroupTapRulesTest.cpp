#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "GroupTapTurnCases.hpp"
#include "games/grouptap/rules/Rules.hpp"
#include "support/AsciiBoard.hpp"

using game::Cell;
using game::Grid;
namespace gt = game::rules::grouptap;
using grouptap_testing::TurnCase;
using grouptap_testing::TurnCases;
using testing_support::Ascii;
using testing_support::FromAscii;
using testing_support::ToAscii;

namespace {

using Range = std::pair<int, int>;  // min, maxExclusive

// Hands out scripted numbers and keeps the ranges it was asked for.
struct ScriptedDraw {
    // Used from the front, one per draw; whatever remains afterwards shows that fewer draws were
    // made than planned.
    std::deque<int> values;
    std::vector<Range> asked;

    gt::Draw Fn() {
        return [this](int min, int maxExclusive) {
            asked.push_back({min, maxExclusive});
            if (values.empty()) {
                ADD_FAILURE() << "more draws than scripted";
                return min;
            }
            const int v = values.front();
            values.pop_front();
            return v;
        };
    }
};

gt::Draw SeededDraw(std::mt19937& rng) {
    return [&rng](int min, int maxExclusive) {
        return std::uniform_int_distribution<int>(min, maxExclusive - 1)(rng);
    };
}

}  // namespace

// The group is found breadth first from the tapped cell, neighbours up, down, left, right: the
// order decides which bricks set off first, so it is part of the rule.
TEST(GroupTapRules, TappedGroupIsEveryConnectedEqualBrickTappedCellFirst) {
    struct Case {
        const char* name;
        const char* board;
        Cell tap;
        std::vector<Cell> group;
    };
    const Case cases[] = {
        {"a lone brick is no group",
         R"(
            1 2 3
            2 3 1
            3 1 1
         )",
         {0, 2},
         {}},
        {"equal bricks across a corner do not touch",
         R"(
            1 2
            2 1
         )",
         {0, 0},
         {}},
        {"an empty cell is no group, whatever its neighbours",
         R"(
            . .
            1 1
         )",
         {0, 1},
         {}},
        {"a line of three tapped in the middle: up before down",
         R"(
            1 2 1
            2 3 1
            1 3 2
            2 3 1
            1 2 2
         )",
         {1, 2},
         {{1, 2}, {1, 3}, {1, 1}}},
        {"up before left",
         R"(
            2 2 1
            2 1 1
         )",
         {2, 0},
         {{2, 0}, {2, 1}, {1, 0}}},
        {"a bend is followed round",
         R"(
            2 2 1
            2 1 1
         )",
         {0, 0},
         {{0, 0}, {0, 1}, {1, 1}}},
        {"a row to the right edge of a wide board",
         R"(
            1 1 3 4
            2 2 2 2
         )",
         {3, 0},
         {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gt::TappedGroup(FromAscii(c.board), c.tap), c.group);
    }
}

TEST(GroupTapRules, MergeEmptiesTheGroupAndGrowsTheTappedBrickUpToTheTopOfInt) {
    struct Case {
        const char* name;
        const char* before;
        Cell tap;
        const char* after;
        int grown;  // 0 when nothing merged
    };
    const Case cases[] = {
        {"a lone tap changes nothing",
         R"(
            1 2 3
            2 3 1
            3 1 1
         )",
         {0, 2},
         R"(
            1 2 3
            2 3 1
            3 1 1
         )",
         0},
        {"three 3s into the middle one",
         R"(
            1 2 1
            2 3 1
            1 3 2
            2 3 1
            1 2 2
         )",
         {1, 2},
         R"(
            1 2 1
            2 . 1
            1 4 2
            2 . 1
            1 2 2
         )",
         4},
        {"the largest number stays the largest",
         R"(
            2147483647 2147483647
                     1          2
         )",
         {1, 1},
         R"(
            . 2147483647
            1          2
         )",
         INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid<int> board = FromAscii(c.before);
        const gt::Merge merge = gt::MergeAt(board, c.tap);
        EXPECT_EQ(ToAscii(board), Ascii(c.after));
        EXPECT_EQ(merge.grown, c.grown);
        EXPECT_EQ(merge.group, gt::TappedGroup(FromAscii(c.before), c.tap));
    }
}

TEST(GroupTapRules, AMergeScoresTheGrownNumberUpToTheTopOfInt) {
    EXPECT_EQ(gt::ScoreAfterMerge(10, 3), 13);
    EXPECT_EQ(gt::ScoreAfterMerge(INT_MAX - 2, 3), INT_MAX);
    EXPECT_EQ(gt::ScoreAfterMerge(INT_MAX, INT_MAX), INT_MAX);
}

// The same turns the controller plays, on numbers alone: merge, gravity, then the refill with
// the scripted new bricks.
TEST(GroupTapRules, TurnMergesFallsAndRefillsFromTheTop) {
    for (const TurnCase& c : TurnCases()) {
        SCOPED_TRACE(c.name);
        Grid<int> board = FromAscii(c.before);
        const gt::Merge merge = gt::MergeAt(board, c.tap);
        gt::Settle(board);
        ScriptedDraw draw{c.newBricks, {}};
        gt::Refill(board, draw.Fn());

        EXPECT_EQ(ToAscii(board), Ascii(c.after));
        EXPECT_EQ(gt::ScoreAfterMerge(0, merge.grown), c.scored);
        EXPECT_TRUE(draw.values.empty()) << draw.values.size() << " scripted bricks left over";
    }
}

// The same turns as one move on a state: the stages in the order they show, the new state at
// the end of them.
TEST(GroupTapRules, ApplyListsTheTurnsStagesAndTheStateItLeaves) {
    for (const TurnCase& c : TurnCases()) {
        SCOPED_TRACE(c.name);
        gt::State before;
        before.board = FromAscii(c.before);
        before.config.size = before.board.size();
        before.score = 10;
        before.random = game::rules::GameRandom(5);
        gt::NumberScript script = c.newBricks;

        const gt::Turn turn = gt::Apply(before, {c.tap}, &script);

        EXPECT_TRUE(script.empty()) << script.size() << " scripted bricks left over";
        EXPECT_EQ(ToAscii(turn.state.board), Ascii(c.after));
        EXPECT_EQ(turn.state.score, 10 + c.scored);
        EXPECT_EQ(turn.score, turn.state.score);
        EXPECT_EQ(turn.group, gt::TappedGroup(before.board, c.tap));
        ASSERT_EQ(turn.paths.size(), turn.group.size() - 1);
        Grid<int> merged = before.board;
        gt::MergeAt(merged, c.tap);
        EXPECT_EQ(turn.grown, merged[c.tap]);
        // Each traveller walks its own group, one cell a step, into the tapped cell.
        for (std::size_t i = 0; i < turn.paths.size(); ++i) {
            Cell at = turn.group[i + 1];
            for (Cell next : turn.paths[i]) {
                EXPECT_EQ(std::abs(next.x - at.x) + std::abs(next.y - at.y), 1);
                EXPECT_EQ(before.board[next], before.board[c.tap]);
                at = next;
            }
            EXPECT_EQ(at, c.tap);
        }
        Grid<int> fallen = merged;
        EXPECT_EQ(turn.falls, gt::Settle(fallen));
        EXPECT_EQ(turn.placed.size(), c.newBricks.size());
        EXPECT_FALSE(turn.over);
        // The coin roll is the one draw the generator made.
        game::rules::GameRandom roll(5);
        roll.Value();
        EXPECT_EQ(turn.state.random.State(), roll.State());
        // The state the move started from is a value: untouched.
        EXPECT_EQ(ToAscii(before.board), Ascii(c.before));
    }
}

TEST(GroupTapRules, ALoneTapIsAMoveThatChangesNothing) {
    gt::State before;
    before.board = FromAscii(R"(
        1 2 3
        2 3 1
        3 1 1
    )");
    before.config.size = before.board.size();
    before.random = game::rules::GameRandom(9);
    ASSERT_TRUE(gt::IsLegal(before, {{0, 2}}));
    const gt::Turn turn = gt::Apply(before, {{0, 2}});
    EXPECT_FALSE(turn.Merged());
    EXPECT_TRUE(turn.paths.empty() && turn.falls.empty() && turn.placed.empty());
    EXPECT_FALSE(turn.coin);
    EXPECT_FALSE(turn.over);
    EXPECT_EQ(turn.state, before);  // no draw either
}

TEST(GroupTapRules, MovesOffTheBoardOnEmptyCellsOrAfterTheEndAreRefused) {
    struct Case {
        const char* name;
        const char* board;
        Cell tap;
        const char* why;
    };
    const Case cases[] = {
        {"off the board", "1 1", {2, 0}, "(2, 0) is off the board"},
        {"below the board", "1 1", {0, -1}, "(0, -1) is off the board"},
        {"an empty cell", "1 . 1 1", {1, 0}, "no brick at (1, 0)"},
        {"after the end", "1 2", {0, 0}, "the game is over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gt::State before;
        before.board = FromAscii(c.board);
        before.config.size = before.board.size();
        std::string why;
        EXPECT_FALSE(gt::IsLegal(before, {c.tap}, &why));
        EXPECT_EQ(why, c.why);
        const gt::Turn turn = gt::Apply(before, {c.tap});
        EXPECT_EQ(turn.state, before);
        EXPECT_FALSE(turn.Merged());
    }
}

// Columns close up downwards, left to right and bottom up; the list names every brick, those
// that stay included, in that order.
TEST(GroupTapRules, SettleDropsEachBrickOntoTheOnesAlreadyFallen) {
    Grid<int> board = FromAscii(R"(
        7 .
        . .
        6 .
        . 8
        5 .
    )");
    using Fall = gt::Fall;
    const std::vector<Fall> falls = gt::Settle(board);
    EXPECT_EQ(falls,
              (std::vector<Fall>{{{0, 0}, {0, 0}}, {{0, 2}, {0, 1}}, {{0, 4}, {0, 2}}, {{1, 1}, {1, 0}}}));
    EXPECT_FALSE(falls[0].Moves());
    EXPECT_TRUE(falls[1].Moves());
    EXPECT_EQ(ToAscii(board), Ascii(R"(
        . .
        . .
        7 .
        6 .
        5 8
    )"));

    Grid<int> full = FromAscii(R"(
        1 2
        3 4
    )");
    const std::vector<Fall> stays = gt::Settle(full);
    EXPECT_EQ(stays,
              (std::vector<Fall>{{{0, 0}, {0, 0}}, {{0, 1}, {0, 1}}, {{1, 0}, {1, 0}}, {{1, 1}, {1, 1}}}));
}

// Rows bottom up, left to right within a row; each number is drawn on the board as filled so
// far, so a scripted 5 widens the range of the draws after it.
TEST(GroupTapRules, RefillDrawsRowByRowFromTheBottomOnTheBoardSoFar) {
    Grid<int> board = FromAscii(R"(
        . . .
        . 1 .
        2 3 .
    )");
    ScriptedDraw draw{{3, 5, 1, 2, 3, 1}, {}};
    const std::vector<gt::Placement> placed = gt::Refill(board, draw.Fn());

    using P = gt::Placement;
    EXPECT_EQ(placed,
              (std::vector<P>{{{2, 0}, 3}, {{0, 1}, 5}, {{2, 1}, 1}, {{0, 2}, 2}, {{1, 2}, 3}, {{2, 2}, 1}}));
    EXPECT_EQ(draw.asked, (std::vector<Range>{{1, 4}, {1, 4}, {1, 5}, {1, 5}, {1, 5}, {1, 5}}));
    EXPECT_EQ(ToAscii(board), Ascii(R"(
        2 3 1
        5 1 1
        2 3 3
    )"));

    ScriptedDraw none;
    Grid<int> full = FromAscii("1 2");
    EXPECT_TRUE(gt::Refill(full, none.Fn()).empty());
    EXPECT_TRUE(none.asked.empty());
}

// The highest number on the board, clamped to 4..6, is the exclusive top of the draw.
TEST(GroupTapRules, NewNumbersRangeFollowsTheHighestOnTheBoard) {
    struct Case {
        const char* board;
        int maxExclusive;
    };
    const Case cases[] = {
        {". .", 4}, {"3 1", 4}, {"4 .", 4}, {"5 1", 5}, {"1 6", 6}, {"11 2", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        ScriptedDraw draw{{2}, {}};
        EXPECT_EQ(gt::GetRandomNumber(FromAscii(c.board), draw.Fn()), 2);
        EXPECT_EQ(draw.asked, (std::vector<Range>{{1, c.maxExclusive}}));
    }
}

// After a merge the highest number on the board sets the range of the new bricks: up to 4
// gives 1 to 3, a 5 gives 1 to 4, a 6 or more gives 1 to 5.
TEST(GroupTapRules, NewNumbersWidenWithTheHighestOnTheBoard) {
    struct Case {
        const char* name;
        const char* board;  // tapping (0, 0) merges the bottom four rows into one brick
        int highestNew;
    };
    const Case cases[] = {
        {"first 4",
         R"(
            1 2 1 2 1
            3 3 3 3 3
            3 3 3 3 3
            3 3 3 3 3
            3 3 3 3 3
         )",
         3},
        {"first 5",
         R"(
            1 2 1 2 1
            4 4 4 4 4
            4 4 4 4 4
            4 4 4 4 4
            4 4 4 4 4
         )",
         4},
        {"first 6",
         R"(
            1 2 1 2 1
            5 5 5 5 5
            5 5 5 5 5
            5 5 5 5 5
            5 5 5 5 5
         )",
         5},
        {"highest 11",
         R"(
            1 2 1 2  1
            2 2 2 2 11
            2 2 2 2  2
            2 2 2 2  2
            2 2 2 2  2
         )",
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int topDrawn = 0;
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            std::mt19937 rng(seed);
            const Grid<int> before = FromAscii(c.board);
            Grid<int> board = before;
            const int survivor = before(0, 0) + 1;
            gt::MergeAt(board, {0, 0});
            gt::Settle(board);
            gt::Refill(board, SeededDraw(rng));

            // Above the range only the survivor and the bricks that were there before.
            int aboveRange = 0;
            int expectedAbove = survivor > c.highestNew ? 1 : 0;
            for (int n : before)
                if (n > c.highestNew && n != before(0, 0)) ++expectedAbove;
            for (int n : board) {
                EXPECT_GE(n, 1);
                if (n > c.highestNew) ++aboveRange;
                // No brick of the range's top number was on the board before, so each is new.
                if (n == c.highestNew) ++topDrawn;
            }
            EXPECT_EQ(aboveRange, expectedAbove);
            EXPECT_EQ(board(0, 0), survivor);
        }
        EXPECT_GT(topDrawn, 0) << "the top of the range was never drawn";
    }
}

TEST(GroupTapRules, StartingBoardIsDrawnColumnByColumnFromTheBottom) {
    ScriptedDraw draw{{1, 2, 3, 3, 2, 1}, {}};
    const Grid<int> board = gt::StartingBoard({2, 3}, draw.Fn());
    EXPECT_EQ(ToAscii(board), Ascii(R"(
        3 1
        2 2
        1 3
    )"));
    EXPECT_EQ(draw.asked, std::vector<Range>(6, Range{1, 4}));
}

TEST(GroupTapRules, GameIsOverOnlyWhenNoTwoEqualBricksTouch) {
    struct Case {
        const char* name;
        const char* board;
        bool over;
    };
    const Case cases[] = {
        {"a chequered board",
         R"(
            1 2 1
            2 1 2
            1 2 1
         )",
         true},
        {"one pair side by side at the far corner",
         R"(
            1 2 1
            2 1 3
            1 2 2
         )",
         false},
        {"one pair one above the other at the top",
         R"(
            3 2 1
            3 1 2
            1 2 1
         )",
         false},
        {"equal only across corners",
         R"(
            4 5
            5 4
         )",
         true},
        {"empty cells are not equal bricks",
         R"(
            . . 3
            1 2 1
         )",
         true},
        {"the refilled column of the one-column refill",
         R"(
            1 2 3 2 1
            2 1 4 1 2
            1 2 3 2 1
            2 1 5 1 2
            1 2 4 2 1
         )",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gt::State state;
        state.board = FromAscii(c.board);
        EXPECT_EQ(gt::IsGameOver(state.board), c.over);
        EXPECT_EQ(gt::IsOver(state), c.over);
    }
}
