#pragma once
#include <array>

namespace game {

// One figure as it looks unturned: `rows` x `cols` cells, row 0 on top, 1 where it has a brick.
struct FigureShape {
    int rows = 0;
    int cols = 0;
    std::array<std::array<int, 4>, 4> cells{};

    constexpr int At(int r, int c) const { return cells[static_cast<unsigned>(r)][static_cast<unsigned>(c)]; }
    constexpr int BrickCount() const {
        int n = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) n += At(r, c) != 0;
        return n;
    }
};

// The fixed table of the figure-placing game's shapes, built at compile time. Every figure
// fits in four by four cells in any of its four turns.
struct Figures1010 {
    static constexpr std::array<FigureShape, 11> Figures{{
        {1, 1, {{{1}}}},                   // single brick
        {1, 2, {{{1, 1}}}},                // bar of two
        {1, 3, {{{1, 1, 1}}}},             // bar of three
        {1, 4, {{{1, 1, 1, 1}}}},          // bar of four
        {2, 2, {{{1, 0}, {1, 1}}}},        // corner of three
        {2, 2, {{{1, 1}, {1, 1}}}},        // square
        {2, 3, {{{1, 0, 0}, {1, 1, 1}}}},  // hook, brick up on the left
        {2, 3, {{{0, 0, 1}, {1, 1, 1}}}},  // hook, brick up on the right
        {2, 3, {{{0, 1, 1}, {1, 1, 0}}}},  // step rising to the right
        {2, 3, {{{1, 1, 0}, {0, 1, 1}}}},  // step falling to the right
        {2, 3, {{{0, 1, 0}, {1, 1, 1}}}},  // tee
    }};
    static constexpr int kTee = 10;
};

}  // namespace game
