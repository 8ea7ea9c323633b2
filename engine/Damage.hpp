#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/DisplayList.hpp"

namespace engine {

// A box of output pixels, [x0, x1) x [y0, y1), y down.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    std::int64_t Area() const { return Empty() ? 0 : std::int64_t{x1 - x0} * (y1 - y0); }
    bool Contains(const PixelBox& o) const { return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1; }
    bool Intersects(const PixelBox& o) const {
        return !Empty() && !o.Empty() && o.x0 < x1 && x0 < o.x1 && o.y0 < y1 && y0 < o.y1;
    }
    PixelBox Intersect(const PixelBox& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    bool operator==(const PixelBox&) const = default;
};

// What to redraw to turn one frame into the next: everything, or the listed boxes (none
// when the picture did not change).
struct Damage {
    bool full = false;
    std::vector<PixelBox> boxes;
    bool None() const { return !full && boxes.empty(); }
    // Pixels covered by the boxes (overlaps counted once), or the whole output when full.
    std::int64_t Pixels(int outputWidth, int outputHeight) const;
};

// True when two commands put the same pixels on screen (the object name does not count).
bool SameDrawing(const DrawCommand& a, const DrawCommand& b);

// Compares two display lists drawn at the same output size. `beforeBoxes[i]` and
// `afterBoxes[i]` are where the back end's command i touches pixels. A command kept in the
// same order relative to the other kept ones costs nothing; every other one, removed or
// added, damages its box. That is enough: a pixel outside every such box is covered by the
// same kept commands in the same order before and after, so it comes out the same.
Damage Diff(const DisplayList& before, const std::vector<PixelBox>& beforeBoxes, const DisplayList& after,
            const std::vector<PixelBox>& afterBoxes);

// The same, measuring only what it must: `measure(j)` gives the box of `after`'s command j
// and is called only for commands that changed; kept ones take their box from
// `beforeBoxes`. `afterBoxes` receives every box of `after`.
Damage Diff(const DisplayList& before, const std::vector<PixelBox>& beforeBoxes, const DisplayList& after,
            std::vector<PixelBox>& afterBoxes, const std::function<PixelBox(std::size_t)>& measure);

// Keeps the last frame so each new one is compared with what is on screen.
class DamageTracker {
  public:
    // The damage from the last frame to `list`; full on the first frame, after Invalidate,
    // and when the output size or the clear colour changed.
    Damage Next(DisplayList list, std::vector<PixelBox> boxes, int outputWidth, int outputHeight);
    // The same, with `measure` called for the commands that changed only.
    Damage Next(DisplayList list, const std::function<PixelBox(const DrawCommand&)>& measure, int outputWidth,
                int outputHeight);
    // The boxes of the last frame's commands.
    const std::vector<PixelBox>& lastBoxes() const { return lastBoxes_; }
    // The screen lost its picture (resized, newly shown): the next frame is drawn whole.
    void Invalidate() { valid_ = false; }
    const DisplayList& last() const { return last_; }

  private:
    // Keeps the frame just drawn as the one the next is compared with.
    void Remember(DisplayList list, std::vector<PixelBox> boxes, int outputWidth, int outputHeight);

    bool valid_ = false;
    int width_ = 0, height_ = 0;
    DisplayList last_;
    std::vector<PixelBox> lastBoxes_;
};

}  // namespace engine
