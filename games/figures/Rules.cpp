#include "games/figures/Rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/records/Saturate.hpp"
#include "games/figures/Figures1010.hpp"

namespace game::figurerules {

namespace {

constexpr int kShapeCount = static_cast<int>(Figures1010::Figures.size());

// The bounds test comes first so that a cell off the board is never looked up.
bool Free(const Grid<int>& board, Cell c) { return board.inBounds(c) && board[c] == 0; }

}  // namespace

int QuarterTurns(float degrees) {
    // Converting NaN, an infinity or a huge value to an integer has no dependable result, so these
    // leave before lround.
    if (!std::isfinite(degrees) || std::abs(degrees) > 1e6f) return 0;
    // The remainder of a negative number is negative in C++, so 4 is added and the remainder taken
    // again: -90 gives -1, then 3, the same as 270.
    return static_cast<int>(((std::lround(degrees / 90.f) % 4) + 4) % 4);
}

float QuarterTurn(float degrees) { return 90.f * static_cast<float>(QuarterTurns(degrees)); }

bool IsShape(int shape) { return shape >= 0 && shape < kShapeCount; }

std::vector<Cell> CellsAt(Figure figure, Cell at) {
    std::vector<Cell> cells;
    if (!IsShape(figure.shape)) return cells;
    const FigureShape& shape = Figures1010::Figures[static_cast<size_t>(figure.shape)];
    for (int up = 0; up < shape.rows; ++up)
        for (int c = 0; c < shape.cols; ++c)
            if (shape.At(shape.rows - 1 - up, c)) cells.push_back({c, up});
    // Counter-clockwise: (x, y) goes to (-y, x) each quarter.
    for (int q = QuarterTurns(figure.turn); q > 0; --q)
        for (Cell& p : cells) p = {-p.y, p.x};
    int minX = cells.front().x, minY = cells.front().y;
    for (Cell p : cells) minX = std::min(minX, p.x), minY = std::min(minY, p.y);
    for (Cell& p : cells) p = {p.x - minX + at.x, p.y - minY + at.y};
    return cells;
}

Cell Size(Figure figure) {
    if (!IsShape(figure.shape)) return {0, 0};
    const FigureShape& shape = Figures1010::Figures[static_cast<size_t>(figure.shape)];
    if (QuarterTurns(figure.turn) % 2) return {shape.rows, shape.cols};
    return {shape.cols, shape.rows};
}

bool Fits(const Grid<int>& board, const std::vector<Cell>& cells) {
    if (cells.empty()) return false;
    return std::all_of(cells.begin(), cells.end(), [&board](Cell c) { return Free(board, c); });
}

bool Fits(const Grid<int>& board, Figure figure, Cell at) { return Fits(board, CellsAt(figure, at)); }

bool FitsAnywhere(const Grid<int>& board, Figure figure) {
    const std::vector<Cell> offsets = CellsAt(figure);
    if (offsets.empty()) return false;
    for (Cell at : board.cells()) {
        const bool fits = std::all_of(offsets.begin(), offsets.end(), [&](Cell o) {
            return Free(board, {at.x + o.x, at.y + o.y});
        });
        if (fits) return true;
    }
    return false;
}

// An empty list gives true, so a caller has to deal new figures before asking. A figure whose
// index names no shape fits nowhere and cannot keep the game going.
bool IsGameOver(const Grid<int>& board, const std::vector<Figure>& waiting) {
    return std::none_of(waiting.begin(), waiting.end(),
                        [&board](Figure f) { return FitsAnywhere(board, f); });
}

std::vector<int> FullColumns(const Grid<int>& board) {
    std::vector<int> out;
    for (int x = 0; x < board.width(); ++x) {
        bool full = true;
        for (int y = 0; y < board.height() && full; ++y) full = board(x, y) != 0;
        if (full) out.push_back(x);
    }
    return out;
}

std::vector<int> FullRows(const Grid<int>& board) {
    std::vector<int> out;
    for (int y = 0; y < board.height(); ++y) {
        bool full = true;
        for (int x = 0; x < board.width() && full; ++x) full = board(x, y) != 0;
        if (full) out.push_back(y);
    }
    return out;
}

// The binary search relies on FullColumns returning ascending indices. On a 10 x 10 board with one
// full column and one full row this lists 10 + 9 = 19 cells.
std::vector<Cell> FullLines(const Grid<int>& board) {
    std::vector<Cell> cells;
    const std::vector<int> columns = FullColumns(board);
    for (int x : columns)
        for (int y = 0; y < board.height(); ++y) cells.push_back({x, y});
    // A cell of a full column is already listed.
    for (int y : FullRows(board))
        for (int x = 0; x < board.width(); ++x)
            if (!std::binary_search(columns.begin(), columns.end(), x)) cells.push_back({x, y});
    return cells;
}

// All full lines are found before any cell is emptied; clearing columns first would leave gaps in
// the rows that cross them.
std::vector<Cell> ClearLines(Grid<int>& board) {
    std::vector<Cell> cleared = FullLines(board);
    for (Cell c : cleared) board[c] = 0;
    return cleared;
}

Placement Place(Grid<int>& board, const std::vector<Cell>& cells) {
    Placement p;
    p.placed = cells;
    for (Cell c : cells)
        if (board.inBounds(c)) board[c] = 1;
    p.cleared = ClearLines(board);
    return p;
}

std::optional<Placement> Place(Grid<int>& board, Figure figure, Cell at) {
    std::vector<Cell> cells = CellsAt(figure, at);
    if (!Fits(board, cells)) return std::nullopt;
    return Place(board, cells);
}

// The sum is made in 64 bits and only then clamped, so it cannot overflow on the way. From 100, 4
// bricks and 10 cleared cells give 114.
int PlacementScore(int score, int placedBricks, int clearedCells) {
    return ClampToInt(static_cast<std::int64_t>(score) + placedBricks + clearedCells);
}

int PlacementScore(int score, const Placement& placement) {
    return PlacementScore(score, static_cast<int>(placement.placed.size()),
                          static_cast<int>(placement.cleared.size()));
}

}  // namespace game::figurerules
