/*
 * Keeps a software-rendered picture in step with the latest display list. Draw asks the tracker
 * what differs from the last list, has the drawer repaint those boxes and returns them. Build ties
 * surface, renderer, drawer and tracker together; it runs again whenever size or surface changes,
 * and then forces a whole redraw.
 */
#include "engine/raster/DamageCanvas.hpp"

#include "engine/raster/BackendError.hpp"
#include "engine/raster/DisplayListRenderer.hpp"

namespace engine {

DamageCanvas::DamageCanvas(int width, int height, const FontPaths& fonts)
    : width_(std::max(1, width)), height_(std::max(1, height)), fonts_(fonts) {
    Build();
}

DamageCanvas::DamageCanvas(SDL_Surface* target, const FontPaths& fonts)
    : width_(target ? target->w : 1), height_(target ? target->h : 1), fonts_(fonts), target_(target) {
    if (!target) throw BackendError("canvas: no surface to draw into");
    Build();
}

DamageCanvas::~DamageCanvas() {
    // Order matters here and in Build and Retarget: drawer first, then renderer, then surface.
    drawer_.reset();  // its textures belong to the renderer
    renderer_.reset();
}

void DamageCanvas::Build() {
    drawer_.reset();
    renderer_.reset();
    // True for a canvas with its own picture, on the first build and on a resize. Retarget clears
    // surface_ beforehand, so a borrowed target is kept.
    if (!target_ || surface_) {
        surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32));
        if (!surface_) throw BackendError(std::string("canvas: cannot create a surface: ") + SDL_GetError());
        SDL_SetSurfaceBlendMode(surface_.get(), SDL_BLENDMODE_NONE);  // copied out as it is
        target_ = surface_.get();
    }
    // Remembered so that Targets notices when the same surface gets new pixel memory.
    pixels_ = target_->pixels;
    renderer_.reset(SDL_CreateSoftwareRenderer(target_));
    if (!renderer_)
        throw BackendError(std::string("canvas: cannot create the software renderer: ") + SDL_GetError());
    drawer_ = std::make_unique<DisplayListRenderer>(renderer_.get(), fonts_);
    drawer_->BlendLikeRgba32(target_->format->format);
    tracker_.Invalidate();
}

void DamageCanvas::Resize(int width, int height) {
    if (!surface_) return;  // a target's size is its own
    width = std::max(1, width), height = std::max(1, height);
    if (width == width_ && height == height_) return;
    width_ = width, height_ = height;
    Build();
}

void DamageCanvas::Retarget(SDL_Surface* target) {
    if (!target) throw BackendError("canvas: no surface to draw into");
    // The renderer has no queued work (each Draw flushes), so dropping it reads nothing from
    // the old surface.
    drawer_.reset();
    renderer_.reset();
    surface_.reset();
    target_ = target;
    width_ = target->w, height_ = target->h;
    Build();
}

const std::vector<PixelBox>& DamageCanvas::Draw(DisplayList list) {
    const Vec2 screen = list.screen;
    // Boxes are measured by the same drawer that paints, so both agree on text sizes.
    damage_ = tracker_.Next(
        std::move(list), [&](const DrawCommand& c) { return drawer_->Bounds(c, width_, height_, screen); },
        width_, height_);
    drawn_.clear();
    // With no change the renderer is not touched and drawn_ is returned empty.
    if (damage_.None()) return drawn_;
    drawn_ = drawer_->DrawDamage(tracker_.last(), tracker_.lastBoxes(), damage_, width_, height_);
    SDL_RenderFlush(renderer_.get());
    return drawn_;
}

std::int64_t DamageCanvas::lastPixels() const {
    Damage d;
    d.boxes = drawn_;
    return d.Pixels(width_, height_);
}

RgbaImage DamageCanvas::Image() const {
    RgbaImage image;
    image.width = width_;
    image.height = height_;
    image.rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
    SDL_RenderFlush(renderer_.get());
    // Reads with the target's own pitch and writes tightly packed rows of width_ * 4 bytes.
    SDL_ConvertPixels(width_, height_, target_->format->format, target_->pixels, target_->pitch,
                      SDL_PIXELFORMAT_RGBA32, image.rgba.data(), width_ * 4);
    return image;
}

}  // namespace engine
