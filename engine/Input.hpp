#pragma once
#include "engine/Math.hpp"

namespace engine {

enum class Key {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Left, Right, Up, Down, Escape, Space, Enter,
    Count
};

// A pointer (mouse or touch) at a logical screen position (origin bottom left, y up).
struct PointerInput {
    enum class Phase { Down, Move, Up };
    Phase phase = Phase::Down;
    Vec2 position;
    int pointerId = 0;
};

}  // namespace engine
