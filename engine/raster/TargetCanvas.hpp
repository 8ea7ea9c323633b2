#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Damage.hpp"
#include "engine/DisplayList.hpp"
#include "engine/raster/SdlHandles.hpp"
#include "engine/raster/TextRenderer.hpp"

namespace engine {

class DisplayListRenderer;

// The picture of an SDL_Renderer's window kept between frames in a texture the renderer
// draws into (a render target). An accelerated renderer's own output is undefined after
// each present, so each frame redraws only the boxes that changed in the texture and then
// copies the texture whole to the output. A renderer without target textures (or a size
// it cannot make one at) gets every changed frame drawn whole onto the output instead.
class TargetCanvas {
  public:
    TargetCanvas(SDL_Renderer* renderer, const FontPaths& fonts);  // throws BackendError
    ~TargetCanvas();
    TargetCanvas(const TargetCanvas&) = delete;
    TargetCanvas& operator=(const TargetCanvas&) = delete;

    // Brings the output, at its current size, up to `list`, ready to present. False, with
    // the output left as it is, when nothing changed.
    bool Draw(DisplayList list);
    // Puts the last list's picture on the output again (the output was presented, uncovered
    // or resized since).
    void Repaint();
    // The target lost its pixels (SDL_RENDER_TARGETS_RESET): the next frame is drawn whole.
    void Invalidate() { tracker_.Invalidate(); }
    // The renderer lost every texture (SDL_RENDER_DEVICE_RESET): they are made again.
    void Reset();

    const DisplayList& last() const { return tracker_.last(); }
    // Pixels the last Draw repainted.
    std::int64_t lastPixels() const { return lastPixels_; }
    // The texture holding the picture; null while frames are drawn whole.
    SDL_Texture* target() const { return target_.get(); }

  private:
    bool EnsureTarget(int width, int height);
    void CopyToOutput(int width, int height);

    SDL_Renderer* renderer_;
    FontPaths fonts_;
    std::unique_ptr<DisplayListRenderer> drawer_;
    DamageTracker tracker_;
    sdl::TexturePtr target_;
    Uint32 format_ = SDL_PIXELFORMAT_UNKNOWN;
    int targetWidth_ = 0, targetHeight_ = 0;
    // A size the renderer could not make a target at, so it is not asked again each frame.
    int failedWidth_ = 0, failedHeight_ = 0;
    bool targets_ = false;
    std::int64_t lastPixels_ = 0;
};

}  // namespace engine
