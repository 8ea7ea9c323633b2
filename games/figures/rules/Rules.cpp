#include "games/figures/rules/Rules.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "board/Saturate.hpp"
#include "games/figures/rules/Figures1010.hpp"

namespace game::rules::figures {

namespace {

constexpr int kShapeCount = static_cast<int>(Figures1010::Figures.size());

bool Free(const Grid<int>& board, Cell c) { return board.inBounds(c) && board[c] == 0; }

// A figure's cells from its corner, worked out once for every shape and quarter turn: the fit
// tests ask for them on every cell.
struct Offsets {
    std::array<Cell, 16> cells{};
    int count = 0;
    Cell size{0, 0};
    constexpr const Cell* begin() const { return cells.data(); }
    constexpr const Cell* end() const { return cells.data() + count; }
};

constexpr Offsets Turned(const FigureShape& shape, int quarters) {
    Offsets out;
    for (int up = 0; up < shape.rows; ++up)
        for (int c = 0; c < shape.cols; ++c)
            if (shape.At(shape.rows - 1 - up, c)) out.cells[static_cast<size_t>(out.count++)] = {c, up};
    Cell* const first = out.cells.data();
    Cell* const last = first + out.count;
    // Counter-clockwise: (x, y) goes to (-y, x) each quarter.
    for (int q = quarters; q > 0; --q)
        for (Cell* p = first; p != last; ++p) *p = {-p->y, p->x};
    int minX = first->x, minY = first->y;
    for (const Cell* p = first; p != last; ++p) minX = std::min(minX, p->x), minY = std::min(minY, p->y);
    for (Cell* p = first; p != last; ++p) {
        *p = {p->x - minX, p->y - minY};
        out.size = {std::max(out.size.x, p->x + 1), std::max(out.size.y, p->y + 1)};
    }
    return out;
}

constexpr auto kTurned = [] {
    std::array<std::array<Offsets, 4>, kShapeCount> table{};
    for (size_t s = 0; s < table.size(); ++s)
        for (int q = 0; q < 4; ++q) table[s][static_cast<size_t>(q)] = Turned(Figures1010::Figures[s], q);
    return table;
}();

const Offsets& OffsetsOf(Figure figure) {
    static constexpr Offsets kNone{};
    if (!IsShape(figure.shape)) return kNone;
    return kTurned[static_cast<size_t>(figure.shape)][static_cast<size_t>(QuarterTurns(figure.turn))];
}

bool FitsAt(const Grid<int>& board, const Offsets& offsets, Cell at) {
    if (offsets.count == 0) return false;
    // Most corners of a scan leave the box over an edge.
    if (at.x < 0 || at.y < 0 || at.x > board.width() - offsets.size.x ||
        at.y > board.height() - offsets.size.y)
        return false;
    return std::all_of(offsets.begin(), offsets.end(), [&](Cell o) {
        return Free(board, {at.x + o.x, at.y + o.y});
    });
}

}  // namespace

int QuarterTurns(float degrees) {
    if (!std::isfinite(degrees) || std::abs(degrees) > 1e6f) return 0;
    return static_cast<int>(((std::lround(degrees / 90.f) % 4) + 4) % 4);
}

float QuarterTurn(float degrees) { return 90.f * static_cast<float>(QuarterTurns(degrees)); }

bool IsShape(int shape) { return shape >= 0 && shape < kShapeCount; }

std::vector<Cell> CellsAt(Figure figure, Cell at) {
    const Offsets& offsets = OffsetsOf(figure);
    std::vector<Cell> cells;
    cells.reserve(static_cast<size_t>(offsets.count));
    for (Cell o : offsets) cells.push_back({o.x + at.x, o.y + at.y});
    return cells;
}

Cell Size(Figure figure) { return OffsetsOf(figure).size; }

bool Fits(const Grid<int>& board, const std::vector<Cell>& cells) {
    if (cells.empty()) return false;
    return std::all_of(cells.begin(), cells.end(), [&board](Cell c) { return Free(board, c); });
}

bool Fits(const Grid<int>& board, Figure figure, Cell at) { return FitsAt(board, OffsetsOf(figure), at); }

bool FitsAnywhere(const Grid<int>& board, Figure figure) {
    const Offsets& offsets = OffsetsOf(figure);
    for (Cell at : board.cells())
        if (FitsAt(board, offsets, at)) return true;
    return false;
}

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

int PlacementScore(int score, int placedBricks, int clearedCells) {
    return ClampToInt(static_cast<std::int64_t>(score) + placedBricks + clearedCells);
}

int PlacementScore(int score, const Placement& placement) {
    return PlacementScore(score, static_cast<int>(placement.placed.size()),
                          static_cast<int>(placement.cleared.size()));
}

}  // namespace game::rules::figures
