#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/BitmapCache.hpp"
#include "engine/Damage.hpp"
#include "engine/DisplayList.hpp"
#include "engine/ScreenFit.hpp"

namespace engine::web {

// Draws display lists on the page's Canvas 2D, the way the desktop renderer does (see
// engine/raster/DisplayListRenderer.hpp for how each command fills its quad). The logical
// screen is scaled to fit the canvas's pixels; the bars around it take the clear colour.
class CanvasRenderer {
  public:
    // The canvas's size in device pixels.
    void Resize(int pixelWidth, int pixelHeight, Vec2 logical);
    // The canvas pixels a command may touch (anti-aliased edges and text that runs past its
    // quad included): the boxes the damage diff compares.
    PixelBox BoxOf(const engine::DrawCommand& cmd) const;
    // Redraws what `damage` names with `list` (`boxes[i]` from BoxOf(list.commands[i])); after
    // a resize, Invalidate or a new clear colour, the whole canvas. Returns the pixels drawn.
    long long Draw(const DisplayList& list, const std::vector<PixelBox>& boxes, const Damage& damage);
    bool NeedsFullRedraw() const { return fullRedraw_; }
    void Invalidate() { fullRedraw_ = true; }
    const ScreenFit& Fit() const { return fit_; }

  private:
    void DrawCommand(const engine::DrawCommand& cmd);
    void DrawText(const engine::DrawCommand& cmd, Vec2 tl, Vec2 tr, Vec2 bl, float w, float h);

    ScreenFit fit_ = ScreenFit::For(kScreenWidth, kScreenHeight);
    bool fullRedraw_ = true;
    Color shownClear_{};
    // The page keeps each bitmap's pixels and a decoded copy; a clip's frames go once replaced.
    static constexpr std::size_t kBitmapBudgetBytes = 48u << 20;
    struct Uploaded {};
    BitmapCache<Uploaded> bitmaps_{kBitmapBudgetBytes};
    std::vector<PixelBox> clip_;
    std::vector<int> pixelRects_;  // x, y, w, h per clip box
};

}  // namespace engine::web
