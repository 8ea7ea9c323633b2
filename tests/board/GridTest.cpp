#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "board/Grid.hpp"
#include "support/AsciiBoard.hpp"

using game::Cell;
using game::Grid;
using namespace testing_support;

TEST(Grid, StoresColumnsMajorLikeASavedBoard) {
    Grid<int> g(3, 2);
    for (Cell c : g.cells()) g[c] = 10 * c.x + c.y;

    EXPECT_EQ(g.width(), 3);
    EXPECT_EQ(g.height(), 2);
    EXPECT_EQ(g.dimension(0), 3);
    EXPECT_EQ(g.dimension(1), 2);
    EXPECT_EQ(g(2, 1), 21);
    EXPECT_EQ((g[Cell{1, 0}]), 10);
    EXPECT_EQ(std::vector<int>(g.begin(), g.end()), (std::vector<int>{0, 1, 10, 11, 20, 21}));

    std::vector<Cell> cells(g.cells().begin(), g.cells().end());
    EXPECT_EQ(cells, (std::vector<Cell>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
}

TEST(Grid, InBoundsCoversExactlyTheBoard) {
    const Grid<int> g(4, 3);
    int inside = 0;
    for (int x = -2; x <= 5; ++x)
        for (int y = -2; y <= 4; ++y) {
            const bool expected = x >= 0 && x < 4 && y >= 0 && y < 3;
            EXPECT_EQ(g.inBounds(x, y), expected) << x << ", " << y;
            inside += g.inBounds(Cell{x, y});
        }
    EXPECT_EQ(inside, 12);
}

TEST(Grid, EmptyGridsHaveNoCells) {
    for (const Grid<int>& g : {Grid<int>(), Grid<int>(0, 5), Grid<int>(5, 0), Grid<int>(-1, 3)}) {
        EXPECT_TRUE(g.empty());
        EXPECT_EQ(g.count(), 0u);
        EXPECT_TRUE(g.cells().begin() == g.cells().end());
        EXPECT_FALSE(g.inBounds(0, 0));
    }
}

TEST(Grid, CopiesAreIndependentAndFillSetsEveryCell) {
    Grid<std::string> a(Cell{2, 2}, "x");
    Grid<std::string> b = a;
    b(1, 1) = "y";
    EXPECT_EQ(a(1, 1), "x");
    EXPECT_NE(a, b);

    b.fill("z");
    for (const std::string& s : b) EXPECT_EQ(s, "z");
    a.fill("z");
    EXPECT_EQ(a, b);
}

TEST(AsciiBoard, TopRowOfThePictureIsTheHighestRow) {
    const Grid<int> g = FromAscii(R"(
        1 .
        . 16
        3 4
    )");
    ASSERT_EQ(g.width(), 2);
    ASSERT_EQ(g.height(), 3);
    EXPECT_EQ(g(0, 2), 1);
    EXPECT_EQ(g(1, 2), 0);
    EXPECT_EQ(g(1, 1), 16);
    EXPECT_EQ(g(0, 0), 3);
    EXPECT_EQ(g(1, 0), 4);
    EXPECT_EQ(ToAscii(g), "\n1  .\n. 16\n3  4\n");
    EXPECT_EQ(ToSavedBoard(g), (std::vector<int>{3, 0, 1, 4, 16, 0}));
    EXPECT_EQ(FromSavedBoard(ToSavedBoard(g), 2, 3), g);
}

TEST(AsciiBoard, NormalisesSpacingSoPicturesCompare) {
    EXPECT_EQ(Ascii("  2   .\n\n\t.  128 \n"), Ascii(R"(
        2   .
        . 128
    )"));
}

TEST(AsciiBoard, RejectsMalformedPictures) {
    EXPECT_THROW(FromAscii("1 2\n3\n"), std::invalid_argument);
    EXPECT_THROW(FromAscii("1 x\n"), std::invalid_argument);
    EXPECT_THROW(FromAscii("1 2x\n"), std::invalid_argument);
    EXPECT_THROW(FromSavedBoard({1, 2, 3}, 2, 2), std::invalid_argument);
}
