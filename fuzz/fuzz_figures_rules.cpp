// The figure game's rules against an independent model, without a scene: a board from the
// bytes (any size up to 10 x 10, sparse or close to full), a few waiting figures with shapes
// and turns of every kind (out of the table, not quarter turns, no number, huge), a score
// near the limits, then placements on fitting and arbitrary cells. After every step the
// rules must agree with the model, or this aborts: a turn reads as the nearest quarter turn,
// a figure's cells are its shape turned counter-clockwise from the lower-left corner, a fit
// is exactly free cells on the board, a placement takes exactly those cells and empties every
// full line, scoring one a cell and never wrapping, and the game is over exactly when no
// waiting figure fits anywhere.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "board/Grid.hpp"
#include "fuzz/FuzzBytes.hpp"
#include "fuzz/FuzzGame.hpp"
#include "games/figures/rules/Figures1010.hpp"
#include "games/figures/rules/Rules.hpp"

namespace {

using game::Cell;
using game::Grid;
namespace rules = game::rules::figures;

constexpr int kShapes = static_cast<int>(game::Figures1010::Figures.size());

int Shape(fuzzing::Bytes& in) {
    const int c = in.Byte() % 16;
    if (c < 11) return in.Below(kShapes);
    switch (c) {
        case 11:
            return -1;
        case 12:
            return -2 - in.Below(100);
        case 13:
            return kShapes + in.Below(5);
        default:
            return in.OddInt();
    }
}

float Turn(fuzzing::Bytes& in) {
    const int c = in.Byte() % 16;
    if (c < 7) return 90.f * static_cast<float>(in.Below(4));
    switch (c) {
        case 7:
            return -90.f * static_cast<float>(in.Below(8));
        case 8:
            return 360.f + 90.f * static_cast<float>(in.Below(8));
        case 9:
            return static_cast<float>(in.Below(360));
        case 10: {
            static constexpr float kNearHalf[] = {44.9f, 45, 45.1f, 135.5f, 224.99f, -45, -135};
            return kNearHalf[in.Below(7)];
        }
        case 11:
            return std::numeric_limits<float>::quiet_NaN();
        case 12:
            return in.Bit() ? std::numeric_limits<float>::infinity()
                            : -std::numeric_limits<float>::infinity();
        case 13:
            return in.RawFloat();
        case 14:
            return in.Bit() ? 999999.9f : 1000000.1f;
        default:
            return -0.f;
    }
}

// ---------------------------------------------------------------- an independent model

using Board = std::vector<int>;  // saved-board order: x * height + y
using CellSet = std::set<std::pair<int, int>>;

// Quarter turns of the nearest quarter turn, halves away from 0; none for a turn that is no
// number or lies far beyond any real one.
int ModelQuarters(float turn) {
    if (!std::isfinite(turn) || std::abs(turn) > 1e6f) return 0;
    return static_cast<int>(std::lround(turn / 90.f) & 3);
}

// A shape's cells turned a quarter at a time counter-clockwise, from the lower-left corner
// of their bounding box: straight from the table.
CellSet Offsets(int shape, int quarters) {
    CellSet out;
    if (shape < 0 || shape >= kShapes) return out;
    const auto& s = game::Figures1010::Figures[static_cast<size_t>(shape)];
    std::vector<std::pair<int, int>> cells;
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.cols; ++c) {
            if (!s.At(r, c)) continue;
            int x = c, y = s.rows - 1 - r;
            for (int q = 0; q < quarters; ++q) std::tie(x, y) = std::pair{-y, x};
            cells.emplace_back(x, y);
        }
    int mx = 1 << 20, my = 1 << 20;
    for (auto [x, y] : cells) mx = std::min(mx, x), my = std::min(my, y);
    for (auto [x, y] : cells) out.emplace(x - mx, y - my);
    return out;
}

bool Fits(const Board& b, Cell size, const std::vector<std::pair<int, int>>& offsets, Cell at) {
    if (offsets.empty()) return false;
    for (auto [ox, oy] : offsets) {
        const int x = at.x + ox, y = at.y + oy;
        if (x < 0 || y < 0 || x >= size.x || y >= size.y || b[static_cast<size_t>(x * size.y + y)])
            return false;
    }
    return true;
}

// Full columns and rows emptied; the number of cells cleared.
int ClearLines(Board& b, Cell size) {
    std::vector<char> clear(b.size(), 0);
    for (int x = 0; x < size.x; ++x) {
        bool full = true;
        for (int y = 0; y < size.y; ++y) full = full && b[static_cast<size_t>(x * size.y + y)];
        if (full)
            for (int y = 0; y < size.y; ++y) clear[static_cast<size_t>(x * size.y + y)] = 1;
    }
    for (int y = 0; y < size.y; ++y) {
        bool full = true;
        for (int x = 0; x < size.x; ++x) full = full && b[static_cast<size_t>(x * size.y + y)];
        if (full)
            for (int x = 0; x < size.x; ++x) clear[static_cast<size_t>(x * size.y + y)] = 1;
    }
    int n = 0;
    for (size_t i = 0; i < b.size(); ++i)
        if (clear[i]) b[i] = 0, ++n;
    return n;
}

int Add(int score, std::int64_t delta) {
    return static_cast<int>(std::min<std::int64_t>(std::numeric_limits<int>::max(), score + delta));
}

// ---------------------------------------------------------------- the checks

Board Flat(const Grid<int>& g) { return Board(g.begin(), g.end()); }

CellSet Set(const std::vector<Cell>& cells) {
    CellSet out;
    for (Cell c : cells) out.emplace(c.x, c.y);
    return out;
}

// The figure alone: its turn, cells and size.
void CheckFigure(rules::Figure f) {
    const float snapped = rules::QuarterTurn(f.turn);
    const int quarters = ModelQuarters(f.turn);
    Require(snapped == 90.f * static_cast<float>(quarters));
    Require(rules::QuarterTurns(f.turn) == quarters);
    if (std::isfinite(f.turn) && std::abs(f.turn) <= 1e6f) {
        // No farther than half a quarter from the turn, around the circle.
        double d = std::fmod(static_cast<double>(f.turn) - snapped, 360.0);
        if (d < -180) d += 360;
        if (d >= 180) d -= 360;
        Require(std::abs(d) <= 45.01);
    }

    const std::vector<Cell> cells = rules::CellsAt(f);
    const CellSet offsets = Offsets(f.shape, quarters);
    Require(Set(cells) == offsets && cells.size() == offsets.size());
    const Cell size = rules::Size(f);
    if (!rules::IsShape(f.shape)) {
        Require(cells.empty() && size == (Cell{0, 0}));
        return;
    }
    Require(static_cast<int>(cells.size()) ==
            game::Figures1010::Figures[static_cast<size_t>(f.shape)].BrickCount());
    int w = 0, h = 0;
    for (auto [x, y] : offsets) w = std::max(w, x + 1), h = std::max(h, y + 1);
    Require(size == (Cell{w, h}));
    // Moved to a corner, the same cells in the same order.
    const Cell at{3, -2};
    const std::vector<Cell> moved = rules::CellsAt(f, at);
    Require(moved.size() == cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        Require(moved[i] == (Cell{cells[i].x + at.x, cells[i].y + at.y}));
}

// Every fit on the board, and the game-over verdict; whether any waiting figure fits.
void CheckFits(const Grid<int>& board, const std::vector<rules::Figure>& waiting) {
    const Board b = Flat(board);
    bool anyFits = false;
    for (rules::Figure f : waiting) {
        const CellSet turned = Offsets(f.shape, ModelQuarters(f.turn));
        const std::vector<std::pair<int, int>> offsets(turned.begin(), turned.end());
        bool fitsSomewhere = false;
        for (int x = -1; x <= board.width(); ++x)
            for (int y = -1; y <= board.height(); ++y) {
                const bool fits = Fits(b, board.size(), offsets, {x, y});
                Require(rules::Fits(board, f, {x, y}) == fits);
                fitsSomewhere = fitsSomewhere || fits;
            }
        Require(rules::FitsAnywhere(board, f) == fitsSomewhere);
        anyFits = anyFits || fitsSomewhere;
    }
    Require(rules::IsGameOver(board, waiting) == !anyFits);
}

// Full lines as the model sees them: each listed cell is in a full column or row, no cell
// twice, and as many as the model clears.
void CheckLines(const Grid<int>& board) {
    const std::vector<Cell> lines = rules::FullLines(board);
    Board model = Flat(board);
    const int n = ClearLines(model, board.size());
    Require(static_cast<int>(lines.size()) == n && Set(lines).size() == lines.size());
    for (Cell c : lines) Require(board.inBounds(c) && model[board.indexOf(c)] == 0 && board[c] != 0);
    for (int x : rules::FullColumns(board))
        for (int y = 0; y < board.height(); ++y) Require(board(x, y) != 0);
    for (int y : rules::FullRows(board))
        for (int x = 0; x < board.width(); ++x) Require(board(x, y) != 0);
}

// One placement of `f` with its corner on `at`, against the model's.
void CheckPlace(Grid<int>& board, rules::Figure f, Cell at, int& score) {
    const CellSet offsets = Offsets(f.shape, ModelQuarters(f.turn));
    Board model = Flat(board);
    const bool fits = Fits(model, board.size(), {offsets.begin(), offsets.end()}, at);
    const Grid<int> before = board;
    const std::optional<rules::Placement> p = rules::Place(board, f, at);
    if (!fits) {
        Require(!p && board == before);
        return;
    }
    Require(p.has_value());
    CellSet expected;
    for (auto [ox, oy] : offsets) {
        expected.emplace(at.x + ox, at.y + oy);
        model[static_cast<size_t>((at.x + ox) * board.height() + at.y + oy)] = 1;
    }
    Require(Set(p->placed) == expected && p->placed.size() == expected.size());
    const int cleared = ClearLines(model, board.size());
    Require(Flat(board) == model);
    Require(static_cast<int>(p->cleared.size()) == cleared);
    Require(rules::FullLines(board).empty());
    const int next = rules::PlacementScore(score, *p);
    Require(next == Add(score, static_cast<std::int64_t>(expected.size()) + cleared));
    Require(next >= score);
    score = next;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Bytes in(data, size);
    Grid<int> board(1 + in.Below(10), 1 + in.Below(10));
    // Mostly near full, so lines fill and clear.
    const int density = in.Below(11);
    for (int& v : board) v = in.Below(10) < density ? (in.Bit() ? 1 : in.OddInt()) : 0;
    std::vector<rules::Figure> waiting(static_cast<size_t>(in.Below(5)));
    for (rules::Figure& f : waiting) f = {Shape(in), Turn(in)};
    int score = in.OddInt();

    for (rules::Figure f : waiting) CheckFigure(f);
    CheckLines(board);
    CheckFits(board, waiting);
    for (int op = 0; op < 40 && !in.empty() && !waiting.empty(); ++op) {
        const rules::Figure f = waiting[static_cast<size_t>(in.Below(static_cast<int>(waiting.size())))];
        Cell at{in.Below(board.width() + 4) - 2, in.Below(board.height() + 4) - 2};
        if (in.Bit()) {
            // Where it fits, when it fits anywhere.
            std::vector<Cell> spots;
            for (Cell c : board.cells())
                if (rules::Fits(board, f, c)) spots.push_back(c);
            if (!spots.empty()) at = spots[static_cast<size_t>(in.Byte()) % spots.size()];
        }
        const Grid<int> before = board;
        CheckPlace(board, f, at, score);
        bool dealt = false;
        if (in.Below(4) == 0) {
            rules::Figure& next = waiting[static_cast<size_t>(in.Below(static_cast<int>(waiting.size())))];
            next = {Shape(in), Turn(in)};
            CheckFigure(next);
            dealt = true;
        }
        // A refused placement with the same figures waiting changes nothing to check again.
        if (dealt || board != before) CheckFits(board, waiting);
    }
    return 0;
}
