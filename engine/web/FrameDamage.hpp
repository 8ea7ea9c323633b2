#pragma once
#include <vector>

#include "engine/DisplayList.hpp"

namespace engine::web {

// A part of the logical screen (origin bottom left, y up) to redraw.
struct DamageRect {
    float x = 0, y = 0, w = 0, h = 0;
};

// Where `next` differs from `previous` (null: nothing is on screen yet). This is the seam for
// the engine's display-list diff: for now nothing when the lists are equal, else the whole
// screen.
std::vector<DamageRect> FrameDamage(const DisplayList* previous, const DisplayList& next);

// Whether two commands draw the same (sprites compared by identity).
bool SameDrawing(const DrawCommand& a, const DrawCommand& b);

}  // namespace engine::web
