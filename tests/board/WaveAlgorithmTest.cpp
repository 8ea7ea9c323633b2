#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "board/WaveAlgorithm.hpp"
#include "support/AsciiBoard.hpp"
#include "support/SquareBoard.hpp"

using game::Cell;
using game::Grid;
using game::WaveAlgorithm;
using namespace testing_support;

namespace {

using Path = std::vector<Cell>;

bool IsEmpty(const int& n) { return n == 0; }

Path SquarePath(const Grid<int>& board, Cell start, Cell end) {
    return WaveAlgorithm::GetPath(board, start, end, SquareAdjacency(board), IsEmpty);
}

Path SquareArea(const Grid<int>& board, Cell start, int number) {
    return WaveAlgorithm::GetArea(board, start, SquareAdjacency(board),
                                  [number](const int& n) { return n == number; });
}

// Axial hexagon-like neighbours: the four square ones plus the (+1, +1) and (-1, -1)
// diagonals, listed counter-clockwise from up.
std::vector<Cell> HexNeighbours(Cell c, int W, int H) {
    const Cell around[] = {{c.x, c.y + 1}, {c.x + 1, c.y + 1}, {c.x + 1, c.y},
                           {c.x, c.y - 1}, {c.x - 1, c.y - 1}, {c.x - 1, c.y}};
    std::vector<Cell> out;
    for (Cell n : around)
        if (n.x >= 0 && n.y >= 0 && n.x < W && n.y < H) out.push_back(n);
    return out;
}

// --- Paths on the square board, passing empty cells only -------------------------------

struct PathCase {
    const char* rule;
    const char* board;
    Cell start, end;
    Path expected;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.rule; }
};

class SquarePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SquarePathTest, FindsTheExpectedPath) {
    const PathCase& c = GetParam();
    const Grid<int> board = FromAscii(c.board);
    SCOPED_TRACE(std::string(c.rule) + " on" + ToAscii(board));
    EXPECT_EQ(SquarePath(board, c.start, c.end), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Wave, SquarePathTest,
    ::testing::Values(PathCase{"empty board: up first, then right",
                               ". . .\n"
                               ". . .\n"
                               ". . .\n",
                               {0, 0},
                               {2, 2},
                               {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}}},
                      PathCase{"(0,1) and (1,1) filled: round by the bottom row",
                               ". . .\n"
                               "2 2 .\n"
                               ". . .\n",
                               {0, 0},
                               {2, 2},
                               {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}},
                      PathCase{"a brick on the start does not stop the search",
                               ". . .\n"
                               ". . .\n"
                               "8 . .\n",
                               {0, 0},
                               {2, 2},
                               {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}}},
                      PathCase{"an end that fails the test is never reached",
                               ". . 4\n"
                               ". . .\n"
                               ". . .\n",
                               {0, 0},
                               {2, 2},
                               {}},
                      PathCase{"a walled-off end is not reached",
                               ". 2 .\n"
                               ". 2 2\n"
                               ". . .\n",
                               {0, 0},
                               {2, 2},
                               {}},
                      PathCase{"start equal to end is the one cell, brick or not",
                               ". . .\n"
                               ". 2 .\n"
                               ". . .\n",
                               {1, 1},
                               {1, 1},
                               {{1, 1}}},
                      PathCase{"the way round is taken when the short one is blocked",
                               ". . . .\n"
                               ". 2 2 .\n"
                               ". 2 . .\n"
                               ". . . .\n",
                               {2, 1},
                               {1, 3},
                               {{2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}}},
                      PathCase{
                          "one row: straight along it", ". . 2 . .\n", {4, 0}, {3, 0}, {{4, 0}, {3, 0}}}));

TEST(Wave, StartEqualToEndConsultsNeitherNeighboursNorTest) {
    const Grid<int> board(3, 3);
    int adjacentCalls = 0, predicateCalls = 0;
    const Path path = WaveAlgorithm::GetPath(
        board, Cell{2, 1}, Cell{2, 1},
        [&](Cell c) {
            ++adjacentCalls;
            return SquareNeighbours(c, 3, 3);
        },
        [&](const int&) {
            ++predicateCalls;
            return true;
        });
    EXPECT_EQ(path, (Path{{2, 1}}));
    EXPECT_EQ(adjacentCalls, 0);
    EXPECT_EQ(predicateCalls, 0);
}

TEST(Wave, EndIsRecognisedWhenItLeavesTheQueue) {
    // (2,1) is reached with the start's last neighbour, but the three cells queued before
    // it are expanded first.
    const Grid<int> board(3, 3);
    std::vector<Cell> expanded;
    const Path path = WaveAlgorithm::GetPath(
        board, Cell{1, 1}, Cell{2, 1},
        [&](Cell c) {
            expanded.push_back(c);
            return SquareNeighbours(c, 3, 3);
        },
        IsEmpty);
    EXPECT_EQ(path, (Path{{1, 1}, {2, 1}}));
    EXPECT_EQ(expanded, (Path{{1, 1}, {1, 2}, {1, 0}, {0, 1}}));
}

TEST(Wave, StartIsNeverTested) {
    Grid<int> board(3, 1);
    board(0, 0) = 7;
    std::vector<int> tested;
    auto adjacent = SquareAdjacency(board);
    auto record = [&](const int& n) {
        tested.push_back(n);
        return n == 0;
    };
    WaveAlgorithm::GetPath(board, Cell{0, 0}, Cell{2, 0}, adjacent, record);
    WaveAlgorithm::GetArea(board, Cell{0, 0}, adjacent, record);
    EXPECT_EQ(std::count(tested.begin(), tested.end(), 7), 0);
}

// --- Areas on the square board ------------------------------------------------------

struct AreaCase {
    const char* rule;
    const char* board;
    Cell start;
    int number;  // the test passes cells holding this number
    Path expected;
    friend void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.rule; }
};

class SquareAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(SquareAreaTest, ListsTheAreaInOrderOfDiscovery) {
    const AreaCase& c = GetParam();
    const Grid<int> board = FromAscii(c.board);
    SCOPED_TRACE(std::string(c.rule) + " on" + ToAscii(board));
    EXPECT_EQ(SquareArea(board, c.start, c.number), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Wave, SquareAreaTest,
    ::testing::Values(AreaCase{"full board of equal numbers from the centre",
                               "2 2 2\n"
                               "2 2 2\n"
                               "2 2 2\n",
                               {1, 1},
                               2,
                               {{1, 1}, {1, 2}, {1, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}, {0, 0}, {2, 0}}},
                      AreaCase{"a group stops at other numbers",
                               "2 2 4\n"
                               "4 2 4\n"
                               "2 4 2\n",
                               {1, 1},
                               2,
                               {{1, 1}, {1, 2}, {0, 2}}},
                      AreaCase{"a start that fails the test still leads the area",
                               "2 2 .\n"
                               ". 4 2\n"
                               ". . .\n",
                               {1, 1},
                               2,
                               {{1, 1}, {1, 2}, {2, 1}, {0, 2}}},
                      AreaCase{"no neighbour passes: the start alone",
                               "2 . 2\n"
                               ". 2 .\n"
                               "2 . 2\n",
                               {1, 1},
                               4,
                               {{1, 1}}},
                      AreaCase{"a 1 x 1 board", "8\n", {0, 0}, 8, {{0, 0}}}));

// --- The order follows the neighbour function ---------------------------------------

TEST(Wave, ReversedNeighbourOrderPrefersTheOtherWay) {
    const Grid<int> board(3, 3);
    auto rightLeftDownUp = [](Cell c) {
        std::vector<Cell> n = SquareNeighbours(c, 3, 3);
        std::reverse(n.begin(), n.end());
        return n;
    };
    EXPECT_EQ(WaveAlgorithm::GetPath(board, Cell{0, 0}, Cell{2, 2}, rightLeftDownUp, IsEmpty),
              (Path{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));
}

TEST(Wave, HexagonLikeNeighboursGiveThatBoardsPathsAndAreas) {
    const auto hex = [](Cell c) { return HexNeighbours(c, 3, 3); };

    const Grid<int> empty(3, 3);
    EXPECT_EQ(WaveAlgorithm::GetPath(empty, Cell{0, 0}, Cell{2, 2}, hex, IsEmpty),
              (Path{{0, 0}, {1, 1}, {2, 2}}));

    const Grid<int> blocked = FromAscii(R"(
        . . .
        . 2 .
        . . .
    )");
    EXPECT_EQ(WaveAlgorithm::GetPath(blocked, Cell{0, 0}, Cell{2, 2}, hex, IsEmpty),
              (Path{{0, 0}, {0, 1}, {1, 2}, {2, 2}}));

    const Grid<int> twos = FromAscii(R"(
        2 2 2
        2 2 2
        2 2 2
    )");
    EXPECT_EQ(WaveAlgorithm::GetArea(twos, Cell{1, 1}, hex, [](const int& n) { return n == 2; }),
              (Path{{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 0}, {0, 0}, {0, 1}, {0, 2}, {2, 0}}));
}

TEST(Wave, NeighboursOffTheBoardAreSkippedNotRead) {
    // A faulty neighbour function must not make the search read outside the grid.
    const Grid<int> board = FromAscii(R"(
        . . .
        2 2 .
        . . .
    )");
    auto unbounded = [](Cell c) {
        return std::vector<Cell>{{c.x, c.y + 1}, {c.x, c.y - 1}, {c.x - 1, c.y}, {c.x + 1, c.y}};
    };
    EXPECT_EQ(WaveAlgorithm::GetPath(board, Cell{0, 0}, Cell{2, 2}, unbounded, IsEmpty),
              SquarePath(board, Cell{0, 0}, Cell{2, 2}));
    EXPECT_EQ(WaveAlgorithm::GetPath(board, Cell{0, 0}, Cell{-1, 0}, unbounded, IsEmpty), Path{});
    EXPECT_EQ(WaveAlgorithm::GetArea(board, Cell{0, 0}, unbounded, IsEmpty),
              SquareArea(board, Cell{0, 0}, 0));
}

// --- Generic over the element ---------------------------------------------------------

TEST(Wave, WeakHandlesToGoneBricksReadAsEmpty) {
    // Game boards hold weak handles; a brick destroyed mid-turn must not block a path.
    auto wall = std::make_shared<int>(2);
    auto gone = std::make_shared<int>(2);
    Grid<std::weak_ptr<int>> board(3, 2);
    board(1, 0) = wall;
    board(1, 1) = gone;
    auto isFree = [](const std::weak_ptr<int>& b) { return b.expired(); };

    EXPECT_EQ(WaveAlgorithm::GetPath(board, Cell{0, 0}, Cell{2, 0}, SquareAdjacency(board), isFree), Path{});
    gone.reset();
    EXPECT_EQ(WaveAlgorithm::GetPath(board, Cell{0, 0}, Cell{2, 0}, SquareAdjacency(board), isFree),
              (Path{{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}}));
}

// --- Properties on random boards -------------------------------------------------------

// Plain breadth-first distances from `start` over empty cells; -1 where unreachable.
Grid<int> ReferenceDistances(const Grid<int>& board, Cell start) {
    Grid<int> dist(board.width(), board.height(), -1);
    std::deque<Cell> queue{start};
    dist[start] = 0;
    while (!queue.empty()) {
        const Cell c = queue.front();
        queue.pop_front();
        const Cell steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (Cell d : steps) {
            const Cell n{c.x + d.x, c.y + d.y};
            if (board.inBounds(n) && dist[n] < 0 && board[n] == 0) {
                dist[n] = dist[c] + 1;
                queue.push_back(n);
            }
        }
    }
    return dist;
}

Grid<int> RandomBoard(std::mt19937& rng) {
    std::uniform_int_distribution<int> side(1, 9), number(1, 3);
    std::bernoulli_distribution filled(0.35);
    Grid<int> board(side(rng), side(rng));
    for (int& n : board) n = filled(rng) ? number(rng) : 0;
    return board;
}

Cell RandomCell(std::mt19937& rng, const Grid<int>& board) {
    return {std::uniform_int_distribution<int>(0, board.width() - 1)(rng),
            std::uniform_int_distribution<int>(0, board.height() - 1)(rng)};
}

bool IsNeighbourStep(Cell a, Cell b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y) == 1; }

TEST(WaveProperty, PathsAreShortestChainsOfNeighbourSteps) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        const Grid<int> board = RandomBoard(rng);
        const Cell start = RandomCell(rng, board), end = RandomCell(rng, board);
        SCOPED_TRACE("seed " + std::to_string(seed) + ToAscii(board));

        const Path path = SquarePath(board, start, end);
        const int distance = start == end ? 0 : ReferenceDistances(board, start)[end];
        if (distance < 0) {
            EXPECT_TRUE(path.empty());
            continue;
        }
        ASSERT_EQ(static_cast<int>(path.size()), distance + 1);
        EXPECT_EQ(path.front(), start);
        EXPECT_EQ(path.back(), end);
        for (std::size_t i = 1; i < path.size(); ++i) {
            EXPECT_TRUE(board.inBounds(path[i]));
            EXPECT_TRUE(IsNeighbourStep(path[i - 1], path[i]));
            EXPECT_EQ(board[path[i]], 0);
        }
        if (HasFailure()) return;  // one failing board is enough to read
    }
}

TEST(WaveProperty, AreasAreExactlyTheConnectedGroupWithoutRepeats) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        const Grid<int> board = RandomBoard(rng);
        const Cell start = RandomCell(rng, board);
        SCOPED_TRACE("seed " + std::to_string(seed) + ToAscii(board));

        // Empty cells connected to the start: the reference distances know them.
        const Path area = SquareArea(board, start, 0);
        const Grid<int> dist = ReferenceDistances(board, start);
        Grid<int> seen(board.width(), board.height());
        ASSERT_FALSE(area.empty());
        EXPECT_EQ(area.front(), start);
        for (std::size_t i = 0; i < area.size(); ++i) {
            const Cell c = area[i];
            ASSERT_TRUE(board.inBounds(c));
            EXPECT_EQ(seen[c]++, 0) << "repeated cell";
            EXPECT_GE(dist[c], 0);
            if (i > 0) {
                // Discovered from a cell listed earlier.
                EXPECT_TRUE(std::any_of(area.begin(), area.begin() + i,
                                        [c](Cell p) { return IsNeighbourStep(p, c); }));
            }
        }
        for (Cell c : board.cells()) EXPECT_EQ(seen[c] == 1, dist[c] >= 0);
        if (HasFailure()) return;
    }
}

}  // namespace
