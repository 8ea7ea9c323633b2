#include "games/falling/rules/Rules.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "board/Saturate.hpp"
#include "board/WaveAlgorithm.hpp"

namespace game::rules::falling {

namespace {

// Takes the group of `c` off `board` when it has two or more bricks: its cells and every
// traveller's path, all found while the whole group still stands; only the survivor stays.
bool TakeGroup(Grid<int>& board, Cell c, MergeGroup& group) {
    const int number = board[c];
    const Cell size = board.size();
    const auto adjacent = [size](Cell at) { return SquareNeighbours(at, size); };
    const auto same = [number](int v) { return v == number; };
    std::vector<Cell> area = WaveAlgorithm::GetArea(board, c, adjacent, same);
    if (area.size() < 2) return false;
    group.meet = c;
    group.number = SaturatingMultiply(number, MergeFactor(static_cast<int>(area.size())));
    group.travels.reserve(area.size() - 1);
    for (std::size_t i = 1; i < area.size(); ++i) {
        std::vector<Cell> path = WaveAlgorithm::GetPath(board, area[i], c, adjacent, same);
        if (!path.empty()) path.erase(path.begin());
        group.travels.push_back({area[i], std::move(path)});
    }
    for (std::size_t i = 1; i < area.size(); ++i) board[area[i]] = 0;
    group.cells = std::move(area);
    return true;
}

// Gravity: every brick falls as far as the empty cells below it allow. Columns are walked
// bottom up and the board changes at once, so each brick settles on the ones already fallen.
std::vector<Fall> CloseGaps(Grid<int>& board) {
    std::vector<Fall> falls;
    for (int x = 0; x < board.width(); ++x)
        for (int y = 0; y < board.height(); ++y) {
            if (board(x, y) == 0) continue;
            int r = y;
            while (r > 0 && board(x, r - 1) == 0) --r;
            if (r == y) continue;
            board(x, r) = board(x, y);
            board(x, y) = 0;
            falls.push_back({{x, y}, {x, r}});
        }
    return falls;
}

}  // namespace

Cell EntryCell(Cell boardSize) { return {boardSize.x / 2, boardSize.y - 1}; }

bool HasRoomForNewBrick(const Grid<int>& board) {
    const Cell entry = EntryCell(board.size());
    return board.inBounds(entry) && board[entry] == 0;
}

int NewBrickNumber(const Draw& draw) { return 1 << draw(1, 5); }

std::vector<int> StartingRow(int width, const Draw& draw) {
    std::vector<int> numbers;
    for (int p = 1; p <= width; ++p) numbers.push_back(1 << std::min(p, 30));
    std::vector<int> row;
    row.reserve(numbers.size());
    while (!numbers.empty()) {
        const int n = static_cast<int>(numbers.size());
        // Clamped, so a scripted draw can never read past the list.
        const int i = std::clamp(draw(0, n), 0, n - 1);
        row.push_back(numbers[static_cast<std::size_t>(i)]);
        numbers.erase(numbers.begin() + i);
    }
    return row;
}

Cell LandingCell(const Grid<int>& board, Cell falling) {
    if (!board.inBounds(falling)) return falling;
    while (falling.y > 0 && board(falling.x, falling.y - 1) == 0) --falling.y;
    return falling;
}

bool CanShift(const Grid<int>& board, Cell from, int column) {
    if (!board.inBounds(from) || column < 0 || column >= board.width() || column == from.x) return false;
    const int step = column > from.x ? 1 : -1;
    for (int x = from.x + step;; x += step) {
        if (board(x, from.y) != 0) return false;
        if (x == column) return true;
    }
}

int MergeFactor(int groupSize) {
    if (groupSize < 2) return 1;
    std::int64_t lower = 1;
    while (lower * 2 <= groupSize) lower *= 2;
    const std::int64_t upper = lower * 2;
    return ClampToInt(groupSize - lower < upper - groupSize ? lower : upper);
}

float RaisedSpeed(float speed) { return std::clamp(speed + kSpeedStep, 0.f, kMaxSpeed); }

float StartingSpeed(float stored) {
    // A value that is not a number reads like a missing one.
    return std::isfinite(stored) ? std::clamp(stored, kMinSpeed, kMaxSpeed) : kMinSpeed;
}

std::vector<Stage> Resolve(const Grid<int>& start, Cell landed) {
    std::vector<Stage> stages;
    Grid<int> board = start;
    std::vector<Cell> toMerge{landed};
    for (;;) {
        Stage stage;
        std::vector<Cell> changed;
        for (Cell c : toMerge) {
            // A cell of a group taken earlier in the stage is empty now and is skipped.
            if (!board.inBounds(c) || board[c] == 0) continue;
            MergeGroup group;
            if (!TakeGroup(board, c, group)) continue;
            changed.insert(changed.end(), group.cells.begin(), group.cells.end());
            stage.groups.push_back(std::move(group));
        }
        if (stage.groups.empty()) return stages;
        // Survivors take their numbers once the whole stage has met, so a later group of the
        // stage still sees an earlier survivor's old number.
        for (const MergeGroup& g : stage.groups) board[g.meet] = g.number;
        stage.merged = board;
        stage.falls = CloseGaps(board);
        stage.settled = board;
        for (const Fall& f : stage.falls) changed.push_back(f.to);
        toMerge = std::move(changed);
        stages.push_back(std::move(stage));
    }
}

int ScoreAfter(int score, const MergeGroup& group) { return SaturatingAdd(score, group.number); }

int ScoreAfter(int score, const std::vector<Stage>& stages) {
    for (const Stage& s : stages)
        for (const MergeGroup& g : s.groups) score = ScoreAfter(score, g);
    return score;
}

}  // namespace game::rules::falling
