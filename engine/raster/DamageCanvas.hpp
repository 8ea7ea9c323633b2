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
// is the same, pixel for pixel, as HeadlessRenderer drawing the list whole. The picture is
// its own, or a surface someone else owns: the window's software path draws straight into
// the window's surface and shows the changed boxes.
class DamageCanvas {
  public:
    DamageCanvas(int width, int height, const FontPaths& fonts = FontPaths{});  // throws
    // Draws into `target`, which must outlive the canvas or be replaced with Retarget first.
    explicit DamageCanvas(SDL_Surface* target, const FontPaths& fonts = FontPaths{});  // throws
    ~DamageCanvas();
    DamageCanvas(const DamageCanvas&) = delete;
    DamageCanvas& operator=(const DamageCanvas&) = delete;

    // Brings the picture up to `list`. Returns the boxes redrawn, none when nothing changed.
    const std::vector<PixelBox>& Draw(DisplayList list);
    // A new size starts over with an empty picture (the next Draw is whole); only for a
    // canvas with a picture of its own.
    void Resize(int width, int height);
    // Draws into another surface from now on (the next Draw is whole). The old one may be
    // gone already: nothing touches it.
    void Retarget(SDL_Surface* target);
    // Whether the canvas draws into `s` as it is now (same surface, pixels and size).
    bool Targets(const SDL_Surface* s) const {
        return s && s == target_ && s->pixels == pixels_ && s->w == width_ && s->h == height_;
    }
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
    SDL_Surface* surface() const { return target_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    void Build();

    int width_, height_;
    FontPaths fonts_;
    sdl::SurfacePtr surface_;  // own picture; none when drawing into a target
    SDL_Surface* target_ = nullptr;
    void* pixels_ = nullptr;  // the target's pixels when the renderer was made
    sdl::RendererPtr renderer_;
    std::unique_ptr<DisplayListRenderer> drawer_;
    DamageTracker tracker_;
    Damage damage_;
    std::vector<PixelBox> drawn_;
};

}  // namespace engine
