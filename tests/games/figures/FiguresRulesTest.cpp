#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "FiguresModel.hpp"
#include "games/figures/rules/Figures1010.hpp"
#include "games/figures/rules/Rules.hpp"
#include "support/AsciiBoard.hpp"

using game::Cell;
using game::Figures1010;
using game::Grid;
using testing_support::Ascii;
using testing_support::FromAscii;
using testing_support::ToAscii;
namespace rules = game::rules::figures;

namespace {

constexpr int kMax = std::numeric_limits<int>::max();

// The figure drawn on a board just its size.
std::string Drawn(rules::Figure f) {
    Grid<int> g(rules::Size(f));
    for (Cell c : rules::CellsAt(f))
        if (g.inBounds(c)) g[c] += 1;
    return ToAscii(g);
}

std::vector<Cell> Sorted(std::vector<Cell> cells) {
    std::sort(cells.begin(), cells.end(), [](Cell a, Cell b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return cells;
}

}  // namespace

// Each shape against its picture, top row first.
TEST(FigureRules, TheShapeTableHoldsTheElevenFigures) {
    const std::vector<std::string> pictures = {"X",       "XX",      "XXX",     "XXXX",    "Xo/XX",  "XX/XX",
                                               "Xoo/XXX", "ooX/XXX", "oXX/XXo", "XXo/oXX", "oXo/XXX"};
    ASSERT_EQ(Figures1010::Figures.size(), pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const game::FigureShape& s = Figures1010::Figures[i];
        std::string drawn;
        for (int r = 0; r < s.rows; ++r) {
            if (r) drawn += '/';
            for (int c = 0; c < s.cols; ++c) drawn += s.At(r, c) ? 'X' : 'o';
        }
        EXPECT_EQ(drawn, pictures[i]) << "figure " << i;
    }
}

// A turn is counter-clockwise; one that is not a quarter turn counts as the nearest one, and
// one that is no number or far beyond any turn as none: the hook, brick up on the left.
TEST(FigureRules, AFigureIsItsShapeTurnedCounterClockwiseByTheNearestQuarterTurn) {
    const char* flat = "1 . .\n1 1 1";
    const char* quarter = ". 1\n. 1\n1 1";
    const char* half = "1 1 1\n. . 1";
    const char* threeQuarters = "1 1\n1 .\n1 .";
    struct Case {
        float turn;
        float snapped;
        const char* picture;
    };
    const Case cases[] = {
        {0, 0, flat},
        {90, 90, quarter},
        {180, 180, half},
        {270, 270, threeQuarters},
        {44, 0, flat},
        {45, 90, quarter},
        {-90, 270, threeQuarters},
        {630, 270, threeQuarters},
        {-0.f, 0, flat},
        {360, 0, flat},
        {std::numeric_limits<float>::quiet_NaN(), 0, flat},
        {std::numeric_limits<float>::infinity(), 0, flat},
        {1e7f, 0, flat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "turned " << c.turn);
        EXPECT_EQ(rules::QuarterTurn(c.turn), c.snapped);
        EXPECT_EQ(Drawn({6, c.turn}), Ascii(c.picture));
    }
}

// Bricks come bottom row first, each row from the left, before the turn: the order the tray
// lays them out in, so the i-th cell is the i-th brick's.
TEST(FigureRules, CellsComeInTheOrderOfTheTraysBricks) {
    EXPECT_EQ(rules::CellsAt({Figures1010::kTee, 0}, {4, 4}),
              (std::vector<Cell>{{4, 4}, {5, 4}, {6, 4}, {5, 5}}));
    EXPECT_EQ(rules::CellsAt({Figures1010::kTee, 90}, {0, 0}),
              (std::vector<Cell>{{1, 0}, {1, 1}, {1, 2}, {0, 1}}));
    for (int shape = 0; shape < static_cast<int>(Figures1010::Figures.size()); ++shape)
        for (float turn : {0.f, 90.f, 180.f, 270.f}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " turned " << turn);
            const std::vector<Cell> cells = rules::CellsAt({shape, turn}, {2, 3});
            EXPECT_EQ(Sorted(cells), Sorted(figures_model::ModelCells(shape, turn, {2, 3})));
            const Cell size = rules::Size({shape, turn});
            const auto [lowX, highX] =
                std::minmax_element(cells.begin(), cells.end(), [](Cell a, Cell b) { return a.x < b.x; });
            const auto [lowY, highY] =
                std::minmax_element(cells.begin(), cells.end(), [](Cell a, Cell b) { return a.y < b.y; });
            EXPECT_EQ(lowX->x, 2);
            EXPECT_EQ(lowY->y, 3);
            EXPECT_EQ((Cell{highX->x - 1, highY->y - 2}), size);
        }
    for (int shape : {-1, -2, 11, kMax}) {
        EXPECT_TRUE(rules::CellsAt({shape, 0}).empty()) << shape;
        EXPECT_EQ(rules::Size({shape, 0}), (Cell{0, 0})) << shape;
    }
}

// Over the edge on any side or over a brick a figure does not fit; an index naming no shape
// fits nowhere.
TEST(FigureRules, AFigureFitsOnlyOnFreeCellsOfTheBoard) {
    const Grid<int> board = FromAscii(R"(
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . 1 . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
    )");
    struct Case {
        const char* name;
        rules::Figure figure;
        Cell at;
        bool fits;
    };
    const Case cases[] = {
        {"tee over the right edge", {10, 0}, {8, 0}, false},
        {"tee at the right edge", {10, 0}, {7, 0}, true},
        {"tee over the left edge", {10, 0}, {-1, 3}, false},
        {"tee below the board", {10, 0}, {3, -1}, false},
        {"standing bar over the top", {3, 90}, {0, 7}, false},
        {"standing bar up to the top", {3, 90}, {0, 6}, true},
        {"tee over a brick", {10, 0}, {4, 4}, false},
        {"corner with its gap on a brick", {4, 0}, {4, 4}, true},
        {"single on a brick", {0, 0}, {5, 5}, false},
        {"single beside a brick", {0, 0}, {4, 5}, true},
        {"no shape", {-1, 0}, {0, 0}, false},
        {"past the table", {11, 0}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rules::Fits(board, c.figure, c.at), c.fits);
    }
    EXPECT_FALSE(rules::Fits(board, std::vector<Cell>{}));
    EXPECT_FALSE(rules::FitsAnywhere(board, {-1, 0}));
    EXPECT_FALSE(rules::FitsAnywhere(Grid<int>(), {0, 0}));
}

// One point per placed brick and one per cleared cell; a cell in a full row and a full column
// is cleared and scored once; the score stops at the largest int.
TEST(FigureRules, APlacementScoresItsBricksAndEveryClearedCell) {
    const char* empty = R"(
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
    )";
    struct Case {
        const char* name;
        const char* before;
        rules::Figure figure;
        Cell at;
        int score, scoreAfter;
        const char* after;
    };
    const Case cases[] = {
        {"a tee on an empty board", empty, {Figures1010::kTee, 0}, {0, 0}, 0, 4, R"(
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . 1 . . . . . . . .
            1 1 1 . . . . . . .
        )"},
        {"a tee completing the bottom row",
         R"(
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . 1 1 1 1 1 1 1
        )",
         {Figures1010::kTee, 0},
         {0, 0},
         0,
         14,
         R"(
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . 1 . . . . . . . .
            . . . . . . . . . .
        )"},
        {"a single completing a row and a column",
         R"(
            . . . . . . . . . 1
            . . . . . . . . . 1
            . . . . . . . . . 1
            . . . . . . . . . 1
            . . . . . . . . . 1
            . . . . . . . . . 1
            . . . . . . . . . 1
            . . . . . . . . . 1
            . . . . . . . . . 1
            1 1 1 1 1 1 1 1 1 .
        )",
         {0, 0},
         {9, 0},
         0,
         1 + 10 + 10 - 1,
         empty},
        {"near the limit", empty, {5, 0}, {3, 3}, kMax - 2, kMax, R"(
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . 1 1 . . . . .
            . . . 1 1 . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
        )"},
        {"at the limit", "1 1 .", {0, 0}, {2, 0}, kMax, kMax, ". . ."},
        {"from far below",
         ". .\n1 .",
         {4, 180},
         {0, 0},
         std::numeric_limits<int>::min(),
         std::numeric_limits<int>::min() + 3 + 4,
         ". .\n. ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid<int> board = FromAscii(c.before);
        const std::optional<rules::Placement> p = rules::Place(board, c.figure, c.at);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->placed, rules::CellsAt(c.figure, c.at));
        EXPECT_EQ(ToAscii(board), Ascii(c.after));
        EXPECT_EQ(rules::PlacementScore(c.score, *p), c.scoreAfter);
    }
}

TEST(FigureRules, AFigureThatDoesNotFitLeavesTheBoardAsItWas) {
    Grid<int> board = FromAscii("1 . .\n. . .\n1 1 .");
    const Grid<int> before = board;
    EXPECT_FALSE(rules::Place(board, {1, 0}, {0, 0}).has_value());  // over the bottom left brick
    EXPECT_FALSE(rules::Place(board, {2, 0}, {1, 1}).has_value());  // over the right edge
    EXPECT_EQ(board, before);
}

// Full columns first, left to right, each from the bottom; then full rows, bottom up, each
// from the left without the cells their columns already gave.
TEST(FigureRules, FullLinesListColumnsThenRowsAndEachCellOnce) {
    Grid<int> board = FromAscii(R"(
        . 1 . 1
        1 1 1 1
        . 1 . 1
        1 1 1 1
    )");
    EXPECT_EQ(rules::FullColumns(board), (std::vector<int>{1, 3}));
    EXPECT_EQ(rules::FullRows(board), (std::vector<int>{0, 2}));
    const std::vector<Cell> cleared = rules::ClearLines(board);
    EXPECT_EQ(
        cleared,
        (std::vector<Cell>{
            {1, 0}, {1, 1}, {1, 2}, {1, 3}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {0, 0}, {2, 0}, {0, 2}, {2, 2}}));
    EXPECT_EQ(ToAscii(board), Ascii(". . . .\n. . . .\n. . . .\n. . . ."));
    EXPECT_TRUE(rules::FullLines(FromAscii("1 .\n. 1")).empty());
}

// Only the figures still waiting count, each in its current turn: a lying bar of two finds no
// room where a standing one would; no figure waiting at all is the end too.
TEST(FigureRules, TheGameIsOverWhenNoWaitingFigureFitsAsItIsTurned) {
    const Grid<int> start = FromAscii(R"(
        1 . 1 1 1
        1 1 1 1 .
        1 1 . 1 1
        . 1 1 1 1
        . 1 1 . 1
    )");
    struct Case {
        std::vector<rules::Figure> waiting;
        bool over;
    };
    const Case cases[] = {
        {{{1, 0}, {1, 180}}, true},  // lying bars of two: no two free cells side by side
        {{{1, 0}, {1, 90}}, false},  // a standing one fits in the left column
        {{{1, 270}}, false},
        {{{5, 0}, {0, 0}, {5, 0}}, false},  // squares never fit, a single brick does
        {{{5, 0}, {3, 90}}, true},
        {{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.waiting.size() << " waiting, the first turned "
                                        << (c.waiting.empty() ? 0.f : c.waiting[0].turn));
        EXPECT_EQ(rules::IsGameOver(start, c.waiting), c.over);
    }
}

// The rules against the independent model on random boards: every fit, every placement with
// its clearing and score, and the game-over verdict.
TEST(FigureRules, RandomBoardsAgreeWithTheModel) {
    std::mt19937 rng(2024);
    auto below = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const int shapes = static_cast<int>(Figures1010::Figures.size());
    for (int round = 0; round < 300; ++round) {
        Grid<int> board(1 + below(10), 1 + below(10));
        const int density = below(10);
        for (int& v : board) v = below(10) < density ? 1 : 0;
        std::vector<rules::Figure> waiting;
        for (int n = below(4); n > 0; --n)
            waiting.push_back({below(shapes), 90.f * static_cast<float>(below(4))});
        SCOPED_TRACE(testing::Message() << "round " << round << ToAscii(board));
        bool anyFits = false;
        for (const rules::Figure f : waiting)
            for (Cell at : board.cells()) {
                const std::vector<Cell> model = figures_model::ModelCells(f.shape, f.turn, at);
                const bool fits = figures_model::Fits(board, model);
                ASSERT_EQ(rules::Fits(board, f, at), fits) << "shape " << f.shape << " turned " << f.turn;
                anyFits = anyFits || fits;
                if (!fits) continue;
                Grid<int> expected = board, placed = board;
                const int cleared = figures_model::PlaceAndClear(expected, model);
                const std::optional<rules::Placement> p = rules::Place(placed, f, at);
                ASSERT_TRUE(p.has_value());
                ASSERT_EQ(ToAscii(placed), ToAscii(expected));
                ASSERT_EQ(static_cast<int>(p->cleared.size()), cleared);
                ASSERT_EQ(rules::PlacementScore(7, *p), 7 + static_cast<int>(model.size()) + cleared);
            }
        ASSERT_EQ(rules::IsGameOver(board, waiting), !anyFits);
    }
}
