#pragma once
// Boards as small ASCII pictures: top row first, `.` for an empty cell, numbers separated by
// spaces, indentation and blank lines ignored. Read into a Grid<int> (0 = empty) and printed
// back, so a failing test shows the board: EXPECT_EQ(ToAscii(grid), Ascii(expectedPicture)).
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"

namespace game {
// Lets gtest print cells as (x, y) in failure messages.
void PrintTo(const Cell& c, std::ostream* os);
}  // namespace game

namespace testing_support {

// Parses a picture; throws std::invalid_argument on a ragged row or a token that is not a number.
game::Grid<int> FromAscii(std::string_view picture);

// Prints a grid top row first, columns right-aligned, each row on its own line after a leading
// newline, so gtest shows it as a block.
std::string ToAscii(const game::Grid<int>& grid);

// A picture in the form ToAscii prints, for comparing against a printed grid.
std::string Ascii(std::string_view picture);

// The saved-board form of a grid (entry x * H + y) and back.
std::vector<int> ToSavedBoard(const game::Grid<int>& grid);
game::Grid<int> FromSavedBoard(const std::vector<int>& saved, int W, int H);

}  // namespace testing_support
