// The path game's rules on plain boards of numbers: neighbours, paths, groups and their
// merges, drops and the end of the game, on both boards.
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "games/path/rules/Game.hpp"
#include "games/path/rules/Rules.hpp"
#include "support/AsciiBoard.hpp"

namespace path_test {
namespace {

using game::Cell;
using game::Grid;
using game::rules::path::Shape;
using testing_support::Ascii;
using testing_support::FromAscii;
using testing_support::ToAscii;
namespace rules = game::rules::path;

// Answers draws from a list and records the top of each draw it was asked for.
class ScriptedDraws {
  public:
    explicit ScriptedDraws(std::deque<int> values) : values_(std::move(values)) {}
    rules::Draw draw() {
        return [this](int maxExclusive) {
            asked.push_back(maxExclusive);
            if (values_.empty()) {
                ADD_FAILURE() << "a draw more than scripted";
                return 0;
            }
            const int v = values_.front();
            values_.pop_front();
            return v;
        };
    }
    std::vector<int> asked;
    bool spent() const { return values_.empty(); }

  private:
    std::deque<int> values_;
};

// Sends the brick at `from` to `to` when a path leads there; false when none does.
bool MoveBrick(Grid<int>& board, Cell from, Cell to, Shape shape) {
    if (rules::FindPath(board, from, to, shape).size() < 2) return false;
    board[to] = board[from];
    board[from] = 0;
    return true;
}

int ScoreOf(const std::vector<rules::Merge>& merges, int score = 0) {
    for (const rules::Merge& m : merges) score = rules::ScoreAfterMerge(score, m.merged);
    return score;
}

}  // namespace

TEST(PathRules, NeighboursComeSquareFirstThenTheDiagonalsOfTheColumnsParity) {
    struct Case {
        Shape shape;
        Cell cell;
        std::vector<Cell> neighbours;
    };
    const Case cases[] = {
        {Shape::Hexagonal, {2, 3}, {{2, 4}, {2, 2}, {1, 3}, {3, 3}, {1, 2}, {3, 2}}},  // even: below
        {Shape::Hexagonal, {1, 3}, {{1, 4}, {1, 2}, {0, 3}, {2, 3}, {0, 4}, {2, 4}}},  // odd: above
        {Shape::Hexagonal, {0, 0}, {{0, 1}, {1, 0}}},                          // even, bottom row: none
        {Shape::Hexagonal, {1, 5}, {{1, 4}, {0, 5}, {2, 5}}},                  // odd, top row: none
        {Shape::Hexagonal, {4, 5}, {{4, 4}, {3, 5}, {3, 4}}},                  // even, right edge
        {Shape::Hexagonal, {3, 0}, {{3, 1}, {2, 0}, {4, 0}, {2, 1}, {4, 1}}},  // odd, bottom row
        {Shape::Square, {2, 3}, {{2, 4}, {2, 2}, {1, 3}, {3, 3}}},             // up, down, left, right
        {Shape::Square, {1, 3}, {{1, 4}, {1, 2}, {0, 3}, {2, 3}}},
        {Shape::Square, {0, 0}, {{0, 1}, {1, 0}}},
        {Shape::Square, {4, 5}, {{4, 4}, {3, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.cell) +
                     (c.shape == Shape::Hexagonal ? " hexagonal" : " square"));
        EXPECT_EQ(rules::Neighbours(c.cell, {5, 6}, c.shape), c.neighbours);
    }
}

TEST(PathRules, MovesTakeTheShortestPathOverEmptyCellsOfTheirBoard) {
    const Grid<int> open = FromAscii(R"(
        . . .
        . 2 .
        . . .
    )");
    // From (1, 1) to (2, 2) is one diagonal step on hexagons, two steps on squares; ties go
    // to the neighbour visited first (up before right).
    EXPECT_EQ(rules::FindPath(open, {1, 1}, {2, 2}, Shape::Hexagonal), (std::vector<Cell>{{1, 1}, {2, 2}}));
    EXPECT_EQ(rules::FindPath(open, {1, 1}, {2, 2}, Shape::Square),
              (std::vector<Cell>{{1, 1}, {1, 2}, {2, 2}}));

    // An enclosed cell cannot be reached; on hexagons (1, 1), in an odd column, also touches
    // (0, 2) and (2, 2).
    const Grid<int> enclosed = FromAscii(R"(
        . 2 .
        2 . 2
        . 2 4
    )");
    EXPECT_TRUE(rules::FindPath(enclosed, {2, 0}, {1, 1}, Shape::Square).empty());
    EXPECT_TRUE(rules::ReachableCells(enclosed, {2, 0}, Shape::Square).empty());
    const Grid<int> ring = FromAscii(R"(
        2 4 2
        4 . 4
        8 2 16
    )");
    EXPECT_TRUE(rules::FindPath(ring, {0, 0}, {1, 1}, Shape::Hexagonal).empty());

    // The way goes round bricks, never through one.
    const Grid<int> wall = FromAscii(R"(
        . . .
        4 4 .
        2 . .
    )");
    EXPECT_EQ(rules::FindPath(wall, {0, 0}, {0, 2}, Shape::Square),
              (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}}));
    EXPECT_EQ(rules::ReachableCells(wall, {0, 0}, Shape::Square),
              (std::vector<Cell>{{1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}}));
}

TEST(PathRules, GroupsJoinedOnlyAcrossHexagonalDiagonalsMergeOnThatBoardAlone) {
    const char* before = R"(
        2 . 2
        2 . 2
        . . .
    )";
    // Moved into (1, 0), whose hexagonal diagonals are (0, 1) and (2, 1).
    struct Case {
        Shape shape;
        const char* after;
        int score;
    };
    const Case cases[] = {
        {Shape::Hexagonal, R"(. . .
                             . . .
                             . 8 .)",
         8},
        {Shape::Square, R"(2 . .
                          2 . 2
                          . 2 .)",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape == Shape::Hexagonal ? "hexagonal" : "square");
        Grid<int> board = FromAscii(before);
        ASSERT_TRUE(MoveBrick(board, {2, 2}, {1, 0}, c.shape));
        const auto merges = rules::ResolveMerges(board, {1, 0}, 4, c.shape);
        EXPECT_EQ(ToAscii(board), Ascii(c.after));
        EXPECT_EQ(ScoreOf(merges), c.score);
    }
}

TEST(PathRules, EachBrickOfAGroupTravelsToTheSurvivorOverTheGroup) {
    struct Case {
        const char* name;
        const char* board;
        Cell landed;
        std::vector<Cell> group;
        std::vector<std::vector<Cell>> paths;
    };
    const Case cases[] = {
        {"a line: the farthest brick has the longest way",
         R"(. . . .
            2 2 2 2)",
         {3, 0},
         {{3, 0}, {2, 0}, {1, 0}, {0, 0}},
         {{{3, 0}}, {{2, 0}, {3, 0}}, {{1, 0}, {2, 0}, {3, 0}}}},
        {"round a hole, never across it",
         R"(2 2 2
            2 . 2)",
         {0, 0},
         {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}},
         {{{0, 0}}, {{0, 1}, {0, 0}}, {{1, 1}, {0, 1}, {0, 0}}, {{2, 1}, {1, 1}, {0, 1}, {0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid<int> board = FromAscii(c.board);
        const auto merges = rules::TakeMerges(board, {c.landed}, 4, Shape::Square);
        ASSERT_EQ(merges.size(), 1u);
        EXPECT_EQ(merges[0].into, c.landed);
        EXPECT_EQ(merges[0].group, c.group);
        EXPECT_EQ(merges[0].paths, c.paths);
        // Only the survivor stays, with its number until the merge is applied.
        for (Cell cell : board.cells()) EXPECT_EQ(board[cell], cell == c.landed ? 2 : 0);
        EXPECT_EQ(merges[0].merged, 8);
    }
}

// Play never gets near 2^31, but a saved board is outside text: a tampered one must not
// overflow the number or the score.
TEST(PathRules, NumbersAndScoreStopAtTheLargestIntInsteadOfOverflowing) {
    Grid<int> board = FromAscii(R"(
        .         536870912 .
        536870912 .         536870912
        .         .         536870912
    )");
    ASSERT_TRUE(MoveBrick(board, {2, 0}, {1, 1}, Shape::Square));
    const auto merges = rules::ResolveMerges(board, {1, 1}, 4, Shape::Square);
    EXPECT_EQ(ToAscii(board), Ascii(R"(
        . .          .
        . 2147483647 .
        . .          .
    )"));
    EXPECT_EQ(ScoreOf(merges, 2000000000), INT_MAX);
    EXPECT_EQ(rules::MergedNumber(INT_MAX, 4), INT_MAX);
}

TEST(PathRules, PreviewBricksDropInOrderEachMergingBeforeTheNextIsDrawn) {
    struct Case {
        const char* name;
        const char* before;
        Cell from, to;
        std::vector<int> preview;
        std::deque<int> draws;
        const char* after;
        int score;
        bool gameOver;
    };
    const Case cases[] = {
        // The 2 drops into (1, 0) (index 1 of the empty cells) and merges into an 8 there; the
        // two 1s then take the first empty cells of the board as it is after that merge.
        {"a dropped brick merges first",
         R"(. . . .
            2 2 . .
            2 . . 4)",
         {3, 0},
         {3, 1},
         {2, 1, 1},
         {1, 0, 0},
         R"(. . . .
            1 . . 4
            1 8 . .)",
         8,
         false},
        {"beside only two equal bricks nothing merges",
         R"(. . . .
            . . . 2
            2 2 . 4)",
         {3, 1},
         {2, 0},
         {1, 4, 8},
         {0, 0, 0},
         R"(4 . . .
            1 8 . .
            2 2 2 4)",
         0,
         false},
        // With two empty cells the draw's top is 1, so it can only take the first; the last
        // cell then goes to the 2 and the 4 finds none.
        {"the last of two empty cells is never drawn",
         R"(2  4   8
            16 .  32
            64 .  128)",
         {1, 2},
         {1, 1},
         {1, 2, 4},
         {0, 0},
         R"(2  2   8
            16 4  32
            64 1  128)",
         0,
         true},
        {"numbers that find no cell are discarded",
         R"(2 .
            8 16)",
         {0, 1},
         {1, 1},
         {1, 2, 4},
         {0},
         R"(1 2
            8 16)",
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules::State state;
        state.board = FromAscii(c.before);
        state.config.size = state.board.size();
        state.config.nextBricksCount = static_cast<int>(c.preview.size());
        state.config.coinProbability = 0;
        state.preview = c.preview;
        state.random = game::rules::GameRandom(42);
        // The new preview's draws (three 1s), then the drops' cells.
        rules::Script script(3, 0);
        script.insert(script.end(), c.draws.begin(), c.draws.end());
        const rules::Turn turn = rules::Apply(state, {c.from, c.to}, &script);
        ASSERT_TRUE(turn.dropped) << "the move itself merges nothing";
        EXPECT_EQ(ToAscii(turn.state.board), Ascii(c.after));
        EXPECT_EQ(turn.state.preview, (std::vector<int>{1, 1, 1}));
        EXPECT_TRUE(script.empty());
        // Past the script the generator gave only the merges' coin rolls: no draw once the
        // board is full.
        game::rules::GameRandom rolls(42);
        int merges = 0;
        for (const rules::Stage& s : turn.stages)
            if (std::holds_alternative<rules::Merge>(s)) {
                rolls.Next();
                ++merges;
            }
        EXPECT_EQ(turn.state.random.State(), rolls.State()) << "a draw more than scripted";
        EXPECT_EQ(turn.state.score, c.score);
        EXPECT_EQ(merges, c.score > 0 ? 1 : 0);
        EXPECT_EQ(rules::IsOver(turn.state), c.gameOver);
        EXPECT_EQ(turn.over, c.gameOver);
    }
}

TEST(PathRules, ADropDrawsBelowTheLastEmptyCellAndClampsWhatItIsGiven) {
    const Grid<int> board = FromAscii(R"(
        . 2 .
        4 . 8
    )");
    // Empty cells in grid order: (0, 1), (1, 0), (2, 1).
    struct Case {
        int draw;
        Cell cell;
    };
    for (const Case& c : {Case{0, {0, 1}}, Case{1, {1, 0}}, Case{-3, {0, 1}}, Case{99, {2, 1}}}) {
        SCOPED_TRACE(c.draw);
        ScriptedDraws draws({c.draw});
        EXPECT_EQ(rules::DropCell(board, draws.draw()), c.cell);
        EXPECT_EQ(draws.asked, (std::vector<int>{2}));
    }
    ScriptedDraws none({});
    EXPECT_EQ(rules::DropCell(FromAscii("2 4"), none.draw()), std::nullopt);
    EXPECT_TRUE(none.asked.empty());
    EXPECT_TRUE(rules::IsGameOver(FromAscii("2 4")));
    EXPECT_FALSE(rules::IsGameOver(board));
}

TEST(PathRules, AFreshBoardGetsFiveDistinctStartingBricksAndThePreviewPowersOfTwo) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 gen(seed);
        std::vector<int> asked;
        const rules::Draw draw = [&](int n) {
            asked.push_back(n);
            return static_cast<int>(gen() % static_cast<std::uint32_t>(n));
        };
        const auto bricks = rules::StartingBricks({9, 9}, draw);
        EXPECT_EQ(asked, (std::vector<int>{81, 80, 79, 78, 77}));
        Grid<int> board(9, 9);
        int expected = 2;
        for (const auto& [cell, number] : bricks) {
            EXPECT_EQ(board[cell], 0) << "two bricks in one cell";
            board[cell] = number;
            EXPECT_EQ(number, expected);
            expected *= 2;
        }
        EXPECT_EQ(bricks.size(), 5u);
    }
    // A board of fewer cells takes as many as fit; the draws are clamped to the cells left.
    ScriptedDraws draws({7, -1, 0, 0});
    const auto small = rules::StartingBricks({2, 2}, draws.draw());
    EXPECT_EQ(small,
              (std::vector<std::pair<Cell, int>>{{{1, 1}, 2}, {{0, 0}, 4}, {{0, 1}, 8}, {{1, 0}, 16}}));
    EXPECT_EQ(draws.asked, (std::vector<int>{4, 3, 2, 1}));

    ScriptedDraws preview({0, 1, 2, 3});
    const rules::Draw d = preview.draw();
    EXPECT_EQ((std::vector<int>{rules::PreviewNumber(d), rules::PreviewNumber(d), rules::PreviewNumber(d),
                                rules::PreviewNumber(d)}),
              (std::vector<int>{1, 2, 4, 8}));
    EXPECT_EQ(preview.asked, (std::vector<int>{4, 4, 4, 4}));
}

}  // namespace path_test
