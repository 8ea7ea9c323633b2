#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>

namespace game {

// Coins, scores, numbers and purchase progress come from the store or grow in play: every sum
// or product of them stays inside 32 bits instead of wrapping.
inline int ClampToInt(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

inline int SaturatingAdd(int a, int b) { return ClampToInt(static_cast<std::int64_t>(a) + b); }

inline int SaturatingSub(int a, int b) { return ClampToInt(static_cast<std::int64_t>(a) - b); }

inline int SaturatingMultiply(int a, int b) { return ClampToInt(static_cast<std::int64_t>(a) * b); }

}  // namespace game
