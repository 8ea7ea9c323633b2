/*
 * Keeps the window's picture in a texture, repaints only the parts that changed, and copies it
 * whole to the renderer's output. Each list passes through the damage tracker, which remembers it
 * and reports what differs from the one before. When there is no texture to draw into, the drawer
 * paints the full list straight onto the output. Both ways share the tracker, so whatever discards
 * the texture's pixels must also invalidate the tracker.
 */
#include "engine/raster/TargetCanvas.hpp"

#include <string>

#include "engine/Log.hpp"
#include "engine/raster/DisplayListRenderer.hpp"

namespace engine {
namespace {

// The window's own pixel format when the renderer takes it: the copy to the output is then
// a plain copy (a memcpy for SDL's software renderer), not a conversion.
Uint32 TargetFormat(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.num_texture_formats == 0)
        return SDL_PIXELFORMAT_ARGB8888;
    if (SDL_Window* window = SDL_RenderGetWindow(renderer)) {
        const Uint32 native = SDL_GetWindowPixelFormat(window);
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == native && !SDL_ISPIXELFORMAT_FOURCC(native)) return native;
    }
    return info.texture_formats[0];
}

}  // namespace

TargetCanvas::TargetCanvas(SDL_Renderer* renderer, const FontPaths& fonts)
    : renderer_(renderer),
      fonts_(fonts),
      drawer_(std::make_unique<DisplayListRenderer>(renderer, fonts)),
      format_(TargetFormat(renderer)),
      targets_(SDL_RenderTargetSupported(renderer) == SDL_TRUE) {}

TargetCanvas::~TargetCanvas() {
    target_.reset();
    drawer_.reset();
}

void TargetCanvas::Reset() {
    target_.reset();
    targetWidth_ = targetHeight_ = 0;
    // Forgets the refused size too, so the next frame asks for a target again.
    failedWidth_ = failedHeight_ = 0;
    drawer_ = std::make_unique<DisplayListRenderer>(renderer_, fonts_);
    tracker_.Invalidate();
}

bool TargetCanvas::EnsureTarget(int width, int height) {
    if (!targets_) return false;
    if (target_ && targetWidth_ == width && targetHeight_ == height) return true;
    // Both start at zero, so a 0 x 0 output is turned down here without asking SDL.
    if (width == failedWidth_ && height == failedHeight_) return false;
    // A new size starts from an empty picture.
    target_.reset();
    tracker_.Invalidate();
    target_.reset(SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_TARGET, width, height));
    if (!target_) {
        Log::Warning("window: no " + std::to_string(width) + " x " + std::to_string(height) +
                     " picture texture, drawing whole frames (" + SDL_GetError() + ")");
        failedWidth_ = width, failedHeight_ = height;
        targetWidth_ = targetHeight_ = 0;
        return false;
    }
    // Copied out as it is: no blending, no filtering.
    SDL_SetTextureBlendMode(target_.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(target_.get(), SDL_ScaleModeNearest);
    targetWidth_ = width, targetHeight_ = height;
    failedWidth_ = failedHeight_ = 0;
    return true;
}

bool TargetCanvas::Draw(DisplayList list) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // Must run before the tracker: a new target invalidates it, and this frame's damage has to
    // cover the whole empty texture.
    const bool kept = EnsureTarget(w, h);
    // Copied out first, because the list is moved away before the bounds callback runs.
    const Vec2 screen = list.screen;
    const Damage damage = tracker_.Next(
        std::move(list), [&](const DrawCommand& c) { return drawer_->Bounds(c, w, h, screen); }, w, h);
    lastPixels_ = 0;
    if (damage.None()) return false;
    if (!kept) {
        drawer_->Draw(tracker_.last(), w, h);
        lastPixels_ = std::int64_t{w} * h;
        return true;
    }
    SDL_SetRenderTarget(renderer_, target_.get());
    Damage drawn;
    drawn.boxes = drawer_->DrawDamage(tracker_.last(), tracker_.lastBoxes(), damage, w, h);
    // Back to the window's output; the copy below would otherwise go into the texture itself.
    SDL_SetRenderTarget(renderer_, nullptr);
    lastPixels_ = drawn.Pixels(w, h);
    CopyToOutput(w, h);
    return true;
}

// Sends a copy of the last list through Draw, since Draw moves its argument into the tracker. An
// unchanged list yields no damage while the kept picture is good, and then copying the texture is
// enough.
void TargetCanvas::Repaint() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // At a new size (or after a lost target) the picture is drawn again first.
    if (Draw(DisplayList(tracker_.last()))) return;
    if (target_)
        CopyToOutput(w, h);
    else
        drawer_->Draw(tracker_.last(), w, h);
}

void TargetCanvas::CopyToOutput(int width, int height) {
    const SDL_Rect all{0, 0, width, height};
    SDL_RenderCopy(renderer_, target_.get(), &all, &all);
}

}  // namespace engine
