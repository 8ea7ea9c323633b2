#pragma once
#include <vector>

#include "engine/DisplayList.hpp"

namespace engine::web {

// A box of canvas pixels, [x0, x1) x [y0, y1), y down.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const Box&) const = default;
    bool Intersects(const Box& o) const {
        return !Empty() && !o.Empty() && o.x0 < x1 && x0 < o.x1 && o.y0 < y1 && y0 < o.y1;
    }
};

// What to redraw to turn the picture on the canvas into the next one.
struct FrameChange {
    bool full = false;
    std::vector<Box> boxes;
    bool None() const { return !full && boxes.empty(); }
};

// The seam for the engine's display-list diff: `beforeBoxes[i]` and `afterBoxes[i]` are the
// pixels command i of each list may touch. For now commands are compared index by index: a
// changed one damages its old and its new box, and lists of different lengths (something
// came or went) are redrawn whole. Null `before`: nothing is on the canvas yet.
FrameChange FrameDamage(const DisplayList* before, const std::vector<Box>& beforeBoxes,
                        const DisplayList& after, const std::vector<Box>& afterBoxes);

}  // namespace engine::web
