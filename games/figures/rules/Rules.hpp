#pragma once
#include <optional>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"

// The figure-placing game's rules on a plain board: 0 is a free cell, anything else a brick.
// A figure is a shape of the table in Figures1010.hpp turned counter-clockwise by quarter
// turns; its cells are counted from the lower-left corner of its bounding box as turned.
namespace game::rules::figures {

// A figure waiting in the tray: its index in the shape table and its turn in degrees.
struct Figure {
    int shape = -1;
    float turn = 0;
};

// What one placement did to the board.
struct Placement {
    std::vector<Cell> placed;   // the cells the figure took, in the order given
    std::vector<Cell> cleared;  // the cells of every full line, emptied (see FullLines)
};

// 0, 90, 180 or 270: a turn that is not a quarter turn is read as the nearest one; one that is
// not finite or lies far beyond any real turn reads as 0.
float QuarterTurn(float degrees);
// The same as a count of quarter turns, 0 to 3.
int QuarterTurns(float degrees);

// Whether `shape` indexes the shape table.
bool IsShape(int shape);

// The figure's cells with its bounding box's lower-left corner on `at`, in the order the tray
// lays its bricks out: bottom row of the unturned shape first, each row from the left. Empty
// for an index that names no shape.
std::vector<Cell> CellsAt(Figure figure, Cell at = {0, 0});
// Width and height of the figure as turned; (0, 0) for no shape.
Cell Size(Figure figure);

// Every cell on the board and free. No cells never fit.
bool Fits(const Grid<int>& board, const std::vector<Cell>& cells);
bool Fits(const Grid<int>& board, Figure figure, Cell at);
// Whether the figure fits with its corner on some cell of the board.
bool FitsAnywhere(const Grid<int>& board, Figure figure);
// The game is over when no waiting figure fits anywhere, each as it is turned.
bool IsGameOver(const Grid<int>& board, const std::vector<Figure>& waiting);

// Columns full of bricks, left to right, and rows, bottom up.
std::vector<int> FullColumns(const Grid<int>& board);
std::vector<int> FullRows(const Grid<int>& board);
// The cells of every full column, left to right and bottom up in each, then of every full
// row, bottom up and left to right in each; a cell in both is listed once, with its column.
std::vector<Cell> FullLines(const Grid<int>& board);
// Empties every full line; returns the cells emptied, as FullLines lists them.
std::vector<Cell> ClearLines(Grid<int>& board);

// Puts a brick (1) on each of the cells, which must be free cells of the board, then clears
// every full line.
Placement Place(Grid<int>& board, const std::vector<Cell>& cells);
// The same for a figure with its corner on `at`; nothing, and the board untouched, when the
// figure does not fit there.
std::optional<Placement> Place(Grid<int>& board, Figure figure, Cell at);

// The score after a placement from `score`: a point per placed brick and per cleared cell,
// stopping at the largest int.
int PlacementScore(int score, int placedBricks, int clearedCells);
int PlacementScore(int score, const Placement& placement);

}  // namespace game::rules::figures
