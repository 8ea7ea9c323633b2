#pragma once
// An independent model of the figure game's rules, straight from the shape table, for the
// tests to hold the game and its rules against.
#include <algorithm>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "games/figures/rules/Figures1010.hpp"

namespace figures_model {

using game::Cell;
using game::Grid;

// The cells a shape takes with its bounding box's lower-left corner on `at`, worked out from
// the shape table alone: bricks at (column, rows up from the bottom), turned counter-clockwise
// a quarter at a time, then moved so the smallest x and y are 0.
inline std::vector<Cell> ModelCells(int shapeIndex, float turn, Cell at) {
    const game::FigureShape& shape = game::Figures1010::Figures[static_cast<size_t>(shapeIndex)];
    std::vector<Cell> cells;
    for (int r = 0; r < shape.rows; ++r)
        for (int c = 0; c < shape.cols; ++c)
            if (shape.At(r, c)) cells.push_back({c, shape.rows - 1 - r});
    for (int q = static_cast<int>(turn / 90); q > 0; --q)
        for (Cell& p : cells) p = {-p.y, p.x};
    int minX = 1 << 20, minY = 1 << 20;
    for (Cell p : cells) minX = std::min(minX, p.x), minY = std::min(minY, p.y);
    for (Cell& p : cells) p = {p.x - minX + at.x, p.y - minY + at.y};
    return cells;
}

inline bool Fits(const Grid<int>& board, const std::vector<Cell>& cells) {
    return std::all_of(cells.begin(), cells.end(), [&](Cell c) { return board.inBounds(c) && !board[c]; });
}

// Places the cells and clears full columns and rows together; returns the cells cleared.
inline int PlaceAndClear(Grid<int>& board, const std::vector<Cell>& cells) {
    for (Cell c : cells) board[c] = 1;
    Grid<int> clear(board.width(), board.height(), 0);
    for (int x = 0; x < board.width(); ++x) {
        bool full = true;
        for (int y = 0; y < board.height(); ++y) full = full && board(x, y);
        if (full)
            for (int y = 0; y < board.height(); ++y) clear(x, y) = 1;
    }
    for (int y = 0; y < board.height(); ++y) {
        bool full = true;
        for (int x = 0; x < board.width(); ++x) full = full && board(x, y);
        if (full)
            for (int x = 0; x < board.width(); ++x) clear(x, y) = 1;
    }
    int cleared = 0;
    for (Cell c : board.cells())
        if (clear[c]) board[c] = 0, ++cleared;
    return cleared;
}

}  // namespace figures_model
