#pragma once
#include <cstdint>

namespace game {

// A board cell: x is the column from the left, y the row from the bottom, both from 0.
struct Cell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    constexpr bool operator==(const Cell&) const = default;
};

}  // namespace game
