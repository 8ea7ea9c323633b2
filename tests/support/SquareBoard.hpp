#pragma once
// Square-board neighbours for tests and benchmarks (header only, so bench/ can use it too).
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"

namespace testing_support {

// The in-board neighbours of `c` on a W x H square board, in the order up, down, left, right.
inline std::vector<game::Cell> SquareNeighbours(game::Cell c, int W, int H) {
    std::vector<game::Cell> out;
    out.reserve(4);
    if (c.y + 1 < H) out.push_back({c.x, c.y + 1});
    if (c.y - 1 >= 0) out.push_back({c.x, c.y - 1});
    if (c.x - 1 >= 0) out.push_back({c.x - 1, c.y});
    if (c.x + 1 < W) out.push_back({c.x + 1, c.y});
    return out;
}

// A neighbour function for the wave search over `grid`'s bounds: GetPath(g, a, b, SquareAdjacency(g), ...).
template <class T>
auto SquareAdjacency(const game::Grid<T>& grid) {
    return [W = grid.width(), H = grid.height()](game::Cell c) { return SquareNeighbours(c, W, H); };
}

}  // namespace testing_support
