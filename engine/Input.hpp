#pragma once
#include "engine/Math.hpp"

namespace engine {

// clang-format off
enum class Key {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Left, Right, Up, Down, Escape, Space, Enter,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Tab, PageUp, PageDown, F1,
    Ctrl,  // down in a frame when another key went down with Ctrl held
    Count
};
// clang-format on

// A pointer (mouse or touch) at a logical screen position (origin bottom left, y up).
struct PointerInput {
    enum class Phase { Down, Move, Up };
    Phase phase = Phase::Down;
    Vec2 position;
    int pointerId = 0;
};

}  // namespace engine
