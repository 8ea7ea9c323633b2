#include "games/path/rules/Rules.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "board/Saturate.hpp"
#include "board/WaveAlgorithm.hpp"

namespace game::rules::path {

namespace {

constexpr int kStartingBricks = 5;  // 2, 4, 8, 16, 32

// The neighbours of a cell without allocating: the searches ask for them once per cell.
class NeighbourCells {
  public:
    NeighbourCells(Cell c, Cell size, Shape shape) {
        for (Cell n : SquareNeighbours(c, size)) cells_[n_++] = n;
        if (shape == Shape::Hexagonal) {
            const int y = c.y + ((c.x & 1) ? 1 : -1);
            if (y >= 0 && y < size.y) {
                if (c.x - 1 >= 0) cells_[n_++] = {c.x - 1, y};
                if (c.x + 1 < size.x) cells_[n_++] = {c.x + 1, y};
            }
        }
    }
    const Cell* begin() const { return cells_.data(); }
    const Cell* end() const { return cells_.data() + n_; }

  private:
    std::array<Cell, 6> cells_{};
    int n_ = 0;
};

auto NeighboursOn(const Grid<int>& numbers, Shape shape) {
    return [size = numbers.size(), shape](Cell c) { return NeighbourCells(c, size, shape); };
}

bool IsEmpty(int n) { return n == 0; }

auto EqualTo(int number) {
    return [number](int n) { return n != 0 && n == number; };
}

}  // namespace

std::vector<Cell> Neighbours(Cell c, Cell size, Shape shape) {
    const NeighbourCells cells(c, size, shape);
    return {cells.begin(), cells.end()};
}

std::vector<Cell> FindPath(const Grid<int>& numbers, Cell from, Cell to, Shape shape) {
    return WaveAlgorithm::GetPath(numbers, from, to, NeighboursOn(numbers, shape), IsEmpty);
}

std::vector<Cell> ReachableCells(const Grid<int>& numbers, Cell from, Shape shape) {
    std::vector<Cell> area = WaveAlgorithm::GetArea(numbers, from, NeighboursOn(numbers, shape), IsEmpty);
    area.erase(area.begin());
    return area;
}

std::vector<Cell> GroupOf(const Grid<int>& numbers, Cell c, Shape shape) {
    return WaveAlgorithm::GetArea(numbers, c, NeighboursOn(numbers, shape), EqualTo(numbers[c]));
}

int MergedNumber(int number, int bricksToMerge) { return SaturatingMultiply(number, bricksToMerge); }

int ScoreAfterMerge(int score, int merged) { return SaturatingAdd(score, merged); }

std::vector<Merge> TakeMerges(Grid<int>& numbers, const std::vector<Cell>& cells, int bricksToMerge,
                              Shape shape) {
    std::vector<Merge> merges;
    for (Cell c : cells) {
        if (!numbers.inBounds(c) || numbers[c] == 0) continue;
        std::vector<Cell> group = GroupOf(numbers, c, shape);
        if (group.size() < static_cast<std::size_t>(std::max(bricksToMerge, 0))) continue;

        Merge m;
        m.into = c;
        m.number = numbers[c];
        m.merged = MergedNumber(m.number, bricksToMerge);
        for (std::size_t i = 1; i < group.size(); ++i) {
            std::vector<Cell> path =
                WaveAlgorithm::GetPath(numbers, group[i], c, NeighboursOn(numbers, shape), EqualTo(m.number));
            if (!path.empty()) path.erase(path.begin());
            m.paths.push_back(std::move(path));
        }
        for (std::size_t i = 1; i < group.size(); ++i) numbers[group[i]] = 0;
        m.group = std::move(group);
        merges.push_back(std::move(m));
    }
    return merges;
}

std::vector<Merge> ResolveMerges(Grid<int>& numbers, Cell landed, int bricksToMerge, Shape shape) {
    std::vector<Merge> all;
    std::vector<Cell> cells{landed};
    for (;;) {
        std::vector<Merge> round = TakeMerges(numbers, cells, bricksToMerge, shape);
        if (round.empty()) return all;
        cells.clear();
        for (Merge& m : round) {
            // The grown brick is tested again with its new number.
            numbers[m.into] = m.merged;
            cells.insert(cells.end(), m.group.begin(), m.group.end());
            all.push_back(std::move(m));
        }
    }
}

std::vector<Cell> EmptyCells(const Grid<int>& numbers) {
    std::vector<Cell> out;
    for (Cell c : numbers.cells())
        if (numbers[c] == 0) out.push_back(c);
    return out;
}

int PreviewNumber(const Draw& draw) { return 1 << draw(4); }

std::vector<std::pair<Cell, int>> StartingBricks(Cell size, const Draw& draw) {
    std::vector<Cell> cells;
    for (Cell c : Grid<int>(size).cells()) cells.push_back(c);
    std::vector<std::pair<Cell, int>> out;
    for (int p = 1; p <= kStartingBricks && !cells.empty(); ++p) {
        const int n = static_cast<int>(cells.size());
        const int i = std::clamp(draw(n), 0, n - 1);
        out.emplace_back(cells[static_cast<std::size_t>(i)], 1 << p);
        cells.erase(cells.begin() + i);
    }
    return out;
}

std::optional<Cell> DropCell(const Grid<int>& numbers, const Draw& draw) {
    const std::vector<Cell> empty = EmptyCells(numbers);
    if (empty.empty()) return std::nullopt;
    const int last = static_cast<int>(empty.size()) - 1;
    return empty[static_cast<std::size_t>(std::clamp(draw(last), 0, last))];
}

std::vector<Drop> DropPreview(Grid<int>& numbers, const std::vector<int>& preview, int bricksToMerge,
                              Shape shape, const Draw& draw) {
    std::vector<Drop> drops;
    for (int number : preview) {
        const std::optional<Cell> cell = DropCell(numbers, draw);
        if (!cell) break;
        numbers[*cell] = number;
        drops.push_back({*cell, number, ResolveMerges(numbers, *cell, bricksToMerge, shape)});
    }
    return drops;
}

bool IsGameOver(const Grid<int>& numbers) { return std::none_of(numbers.begin(), numbers.end(), IsEmpty); }

}  // namespace game::rules::path
