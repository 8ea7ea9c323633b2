// Worst cases of the wave search on a 9 x 9 board: paths that flood the whole board and
// areas that take every cell.
#include <benchmark/benchmark.h>

#include "board/WaveAlgorithm.hpp"
#include "tests/support/SquareBoard.hpp"

namespace {

using game::Cell;
using game::Grid;
using game::WaveAlgorithm;

constexpr int kSide = 9;

void PathCornerToCornerOnEmptyBoard(benchmark::State& state) {
    const Grid<int> board(kSide, kSide, 0);
    const auto adjacent = testing_support::SquareAdjacency(board);
    for (auto _ : state) {
        auto path = WaveAlgorithm::GetPath(board, Cell{0, 0}, Cell{kSide - 1, kSide - 1}, adjacent,
                                           [](const int& n) { return n == 0; });
        benchmark::DoNotOptimize(path.data());
    }
}
BENCHMARK(PathCornerToCornerOnEmptyBoard);

void AreaOfFullEqualBoard(benchmark::State& state) {
    const Grid<int> board(kSide, kSide, 2);
    const auto adjacent = testing_support::SquareAdjacency(board);
    const Cell start{static_cast<int>(state.range(0)), static_cast<int>(state.range(0))};
    for (auto _ : state) {
        auto area = WaveAlgorithm::GetArea(board, start, adjacent, [](const int& n) { return n == 2; });
        benchmark::DoNotOptimize(area.data());
    }
}
// From the corner and from the centre.
BENCHMARK(AreaOfFullEqualBoard)->Arg(0)->Arg(kSide / 2);

}  // namespace

BENCHMARK_MAIN();
