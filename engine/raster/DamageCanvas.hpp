#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Damage.hpp"
#include "engine/DisplayList.hpp"
#include "engine/raster/HeadlessRenderer.hpp"
#include "engine/raster/SdlHandles.hpp"
#include "engine/raster/TextRenderer.hpp"

namespace engine {

class DisplayListRenderer;

// A picture in memory kept up to date frame by frame: each Draw compares the list with the
// last one and redraws only the boxes that changed, with SDL's software renderer. The result
// is the same, pixel for pixel, as HeadlessRenderer drawing the list whole. The window's
// software path draws here and copies the changed boxes to the screen.
class DamageCanvas {
  public:
    DamageCanvas(int width, int height, const FontPaths& fonts = FontPaths{});  // throws
    ~DamageCanvas();
    DamageCanvas(const DamageCanvas&) = delete;
    DamageCanvas& operator=(const DamageCanvas&) = delete;

    // Brings the picture up to `list`. Returns the boxes redrawn, none when nothing changed.
    const std::vector<PixelBox>& Draw(DisplayList list);
    // A new size starts over with an empty picture (the next Draw is whole).
    void Resize(int width, int height);
    // The next Draw redraws everything.
    void Invalidate() { tracker_.Invalidate(); }

    // The list the picture shows.
    const DisplayList& last() const { return tracker_.last(); }
    // What the last Draw found changed (before boxes were merged for drawing).
    const Damage& lastDamage() const { return damage_; }
    // Where each command of last() touches the picture.
    const std::vector<PixelBox>& lastBoxes() const { return tracker_.lastBoxes(); }
    // Pixels the last Draw repainted.
    std::int64_t lastPixels() const;
    RgbaImage Image() const;
    SDL_Surface* surface() const { return surface_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    void Build();

    int width_, height_;
    FontPaths fonts_;
    sdl::SurfacePtr surface_;
    sdl::RendererPtr renderer_;
    std::unique_ptr<DisplayListRenderer> drawer_;
    DamageTracker tracker_;
    Damage damage_;
    std::vector<PixelBox> drawn_;
};

}  // namespace engine
