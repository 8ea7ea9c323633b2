// Plays the falling-bricks rules alone on a board built from the bytes (stacked columns of
// powers or odd positive numbers, or bricks anywhere as an old record may hold them): new
// bricks enter, are shifted and dropped, and every landing's chain is checked stage by stage
// against what the rules promise: the falling brick rests on the floor or a brick, each group
// is a whole connected set of equal bricks that meets in its first cell along paths through
// itself, the survivor takes the saturated product with the power of two nearest the group's
// size, gravity closes every gap without reordering a column, the next stage looks only at the
// cells the last one changed, the chain ends only when none of those can merge, numbers stay
// positive, scores never fall and the speed stays in its range.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "fuzz/FuzzBytes.hpp"
#include "fuzz/FuzzGame.hpp"
#include "games/falling/rules/Rules.hpp"

namespace {

namespace rules = game::rules::falling;
using game::Cell;
using game::Grid;

constexpr int kMaxWidth = 7;
constexpr int kMaxHeight = 9;
constexpr int kMaxLandings = 12;

bool Adjacent(Cell a, Cell b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y) == 1; }

int Bricks(const Grid<int>& g) {
    int n = 0;
    for (int v : g) n += v != 0;
    return n;
}

bool Contains(const std::vector<Cell>& cells, Cell c) {
    for (Cell x : cells)
        if (x == c) return true;
    return false;
}

int Number(fuzzing::Bytes& in, int kind) {
    switch (kind) {
        case 0:  // few kinds, many merges
            return 2 << in.Below(2);
        case 1:
            return 2 << in.Below(5);
        case 2:  // near the top, where products saturate
            return 1 << (24 + in.Below(7));
        default:
            switch (in.Below(4)) {
                case 0:
                    return 1;
                case 1:
                    return 3 + in.Below(100);
                case 2:
                    return std::numeric_limits<int>::max();
                default: {
                    const int v = in.OddInt();
                    return v > 0 ? v : 2;
                }
            }
    }
}

Grid<int> BuildBoard(fuzzing::Bytes& in, Cell size, int kind) {
    Grid<int> board(size);
    if (in.Below(4) == 0) {
        // Bricks anywhere, holes under them included.
        for (int& v : board) v = in.Below(3) == 0 ? Number(in, kind) : 0;
        return board;
    }
    for (int x = 0; x < size.x; ++x)
        for (int y = 0, h = in.Below(size.y); y < h; ++y) board(x, y) = Number(in, kind);
    return board;
}

float Speed(fuzzing::Bytes& in) {
    switch (in.Below(6)) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return std::numeric_limits<float>::infinity();
        case 2:
            return -1.f - static_cast<float>(in.Below(100));
        case 3:
            return in.RawFloat();
        case 4:
            return 2.49f + 0.01f * static_cast<float>(in.Below(3));
        default:
            return 1.f + 0.1f * static_cast<float>(in.Below(20));
    }
}

// The power of two nearest to `size`, halfway taking the higher, read off its neighbours.
bool NearestPower(int size, int factor) {
    if (size < 2) return factor == 1;
    if (factor < 2 || (factor & (factor - 1)) != 0) return false;
    const std::int64_t d = std::llabs(static_cast<std::int64_t>(size) - factor);
    return d <= std::llabs(static_cast<std::int64_t>(size) - factor / 2) &&
           d < std::llabs(static_cast<std::int64_t>(size) - 2 * static_cast<std::int64_t>(factor));
}

void CheckGroup(const Grid<int>& before, const rules::MergeGroup& g) {
    Require(g.cells.size() >= 2 && g.cells.front() == g.meet);
    Require(g.travels.size() == g.cells.size() - 1);
    const int n = before[g.meet];
    Require(n != 0);
    for (std::size_t i = 0; i < g.cells.size(); ++i) {
        const Cell c = g.cells[i];
        Require(before.inBounds(c) && before[c] == n);
        // Found by a wave from the meeting cell: each cell touches one found before it.
        bool joined = i == 0;
        for (std::size_t j = 0; j < i && !joined; ++j) joined = Adjacent(c, g.cells[j]);
        Require(joined);
        for (std::size_t j = 0; j < i; ++j) Require(g.cells[j] != c);
        // Whole: no equal brick touches the group from outside.
        for (Cell d : {Cell{c.x + 1, c.y}, Cell{c.x - 1, c.y}, Cell{c.x, c.y + 1}, Cell{c.x, c.y - 1}})
            if (before.inBounds(d) && before[d] == n) Require(Contains(g.cells, d));
    }
    const int size = static_cast<int>(g.cells.size());
    const int factor = rules::MergeFactor(size);
    Require(NearestPower(size, factor));
    const std::int64_t product = static_cast<std::int64_t>(n) * factor;
    Require(g.number == (product > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                   : static_cast<int>(product)));
    for (std::size_t i = 0; i < g.travels.size(); ++i) {
        const rules::Travel& t = g.travels[i];
        Require(t.from == g.cells[i + 1]);
        Require(!t.path.empty() && t.path.back() == g.meet);
        Require(t.path.size() < g.cells.size());
        Cell at = t.from;
        for (Cell step : t.path) {
            Require(Adjacent(at, step) && Contains(g.cells, step));
            at = step;
        }
    }
}

// One stage from the board it started on; returns the cells the next stage looks at.
std::vector<Cell> CheckStage(const Grid<int>& before, const std::vector<Cell>& looked,
                             const rules::Stage& s) {
    Require(!s.groups.empty());
    // Every looked-at brick with an equal neighbour merges in this stage.
    for (Cell c : looked) {
        if (!before.inBounds(c) || before[c] == 0) continue;
        bool merges = false;
        for (Cell d : {Cell{c.x + 1, c.y}, Cell{c.x - 1, c.y}, Cell{c.x, c.y + 1}, Cell{c.x, c.y - 1}})
            merges = merges || (before.inBounds(d) && before[d] == before[c]);
        if (!merges) continue;
        bool inGroup = false;
        for (const rules::MergeGroup& g : s.groups) inGroup = inGroup || Contains(g.cells, c);
        Require(inGroup);
    }
    Grid<int> merged = before;
    std::vector<Cell> changed;
    int taken = 0;
    for (const rules::MergeGroup& g : s.groups) {
        // Each group starts from a cell the stage looked at, and no two share a cell.
        Require(Contains(looked, g.meet));
        CheckGroup(before, g);
        for (Cell c : g.cells) {
            Require(!Contains(changed, c));
            changed.push_back(c);
        }
        for (const rules::Travel& t : g.travels) merged[t.from] = 0;
        merged[g.meet] = g.number;
        taken += static_cast<int>(g.travels.size());
    }
    Require(s.merged == merged);
    Require(Bricks(merged) == Bricks(before) - taken);

    // Gravity compacts each column, keeping its order; the falls are the moves that do it.
    Grid<int> moved = merged;
    for (const rules::Fall& f : s.falls) {
        Require(f.from.x == f.to.x && f.to.y < f.from.y && moved.inBounds(f.from) && moved.inBounds(f.to));
        Require(moved[f.from] != 0 && moved[f.to] == 0);
        moved[f.to] = moved[f.from];
        moved[f.from] = 0;
        changed.push_back(f.to);
    }
    Require(s.settled == moved);
    for (int x = 0; x < merged.width(); ++x) {
        std::vector<int> column, settled;
        for (int y = 0; y < merged.height(); ++y) {
            if (merged(x, y) != 0) column.push_back(merged(x, y));
            if (s.settled(x, y) != 0) settled.push_back(s.settled(x, y));
            // No hole under a brick.
            if (y > 0 && s.settled(x, y) != 0) Require(s.settled(x, y - 1) != 0);
        }
        Require(column == settled);
    }
    return changed;
}

struct Play {
    int score;
    int top;
    float speed;

    // Checks one landing's chain and carries the score and the speed through it.
    Grid<int> Land(const Grid<int>& board, Cell at) {
        const std::vector<rules::Stage> stages = rules::Resolve(board, at);
        Require(stages.size() <= static_cast<std::size_t>(Bricks(board)));
        Grid<int> now = board;
        std::vector<Cell> looked{at};
        std::int64_t sum = score;
        for (const rules::Stage& s : stages) {
            looked = CheckStage(now, looked, s);
            now = s.settled;
            for (const rules::MergeGroup& g : s.groups) {
                const int next = rules::ScoreAfter(score, g);
                Require(g.number > 0 && next >= score);
                score = next;
                top = std::max(top, score);
                sum += g.number;
                speed = rules::RaisedSpeed(speed);
                Require(std::isfinite(speed) && speed >= rules::kMinSpeed && speed <= rules::kMaxSpeed);
            }
        }
        for (int v : now) Require(v >= 0);
        Require(score == (sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                : static_cast<int>(sum)));
        Require(top >= score);
        // The chain ended: nothing it looked at last can merge.
        for (Cell c : looked) {
            if (!now.inBounds(c) || now[c] == 0) continue;
            for (Cell d : {Cell{c.x + 1, c.y}, Cell{c.x - 1, c.y}, Cell{c.x, c.y + 1}, Cell{c.x, c.y - 1}})
                Require(!now.inBounds(d) || now[d] != now[c]);
        }
        return now;
    }
};

// Where a brick dropped from `from` rests: on the floor or a brick, every cell on the way empty.
void CheckLanding(const Grid<int>& board, Cell from, Cell at) {
    Require(at.x == from.x && at.y <= from.y && board.inBounds(at));
    for (int y = at.y; y < from.y; ++y) Require(board(at.x, y) == 0);
    Require(at.y == 0 || board(at.x, at.y - 1) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Bytes in(data, size);
    const Cell boardSize{1 + in.Below(kMaxWidth), 1 + in.Below(kMaxHeight)};
    const int kind = in.Below(4);
    Grid<int> board = BuildBoard(in, boardSize, kind);
    const int startScore = in.Bit() ? 0 : in.OddInt();
    Play play{startScore, std::max(startScore, 0), rules::StartingSpeed(Speed(in))};
    Require(play.speed >= rules::kMinSpeed && play.speed <= rules::kMaxSpeed);

    const Cell entry = rules::EntryCell(boardSize);
    Require(board.inBounds(entry) && entry.y == boardSize.y - 1);
    for (int landing = 0; landing < kMaxLandings && !in.empty(); ++landing) {
        if (in.Below(8) == 0) {
            // A chain from any cell, on or off the board, as a stray record might start one.
            const Cell at{in.Below(boardSize.x + 2) - 1, in.Below(boardSize.y + 2) - 1};
            board = play.Land(board, at);
            continue;
        }
        const bool room = rules::HasRoomForNewBrick(board);
        Require(room == (board[entry] == 0));
        if (!room) break;
        Cell falling = entry;
        board[falling] = Number(in, kind);
        // Steer: towards a column, stopping at the first brick in the way.
        const int target = in.Below(boardSize.x);
        while (falling.x != target) {
            const int column = falling.x + (target > falling.x ? 1 : -1);
            const bool shifts = rules::CanShift(board, falling, column);
            Require(shifts == (board(column, falling.y) == 0));
            if (!shifts) break;
            std::swap(board[falling], board(column, falling.y));
            falling.x = column;
        }
        Require(!rules::CanShift(board, falling, falling.x));
        const Cell at = rules::LandingCell(board, falling);
        CheckLanding(board, falling, at);
        std::swap(board[falling], board[at]);
        board = play.Land(board, at);
    }
    return 0;
}
