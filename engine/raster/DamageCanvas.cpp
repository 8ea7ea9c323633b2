#include "engine/raster/DamageCanvas.hpp"

#include "engine/raster/BackendError.hpp"
#include "engine/raster/DisplayListRenderer.hpp"

namespace engine {

DamageCanvas::DamageCanvas(int width, int height, const FontPaths& fonts)
    : width_(std::max(1, width)), height_(std::max(1, height)), fonts_(fonts) {
    Build();
}

DamageCanvas::~DamageCanvas() {
    drawer_.reset();  // its textures belong to the renderer
    renderer_.reset();
}

void DamageCanvas::Build() {
    drawer_.reset();
    renderer_.reset();
    surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surface_) throw BackendError(std::string("canvas: cannot create a surface: ") + SDL_GetError());
    SDL_SetSurfaceBlendMode(surface_.get(), SDL_BLENDMODE_NONE);  // copied out as it is
    renderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
    if (!renderer_)
        throw BackendError(std::string("canvas: cannot create the software renderer: ") + SDL_GetError());
    drawer_ = std::make_unique<DisplayListRenderer>(renderer_.get(), fonts_);
    tracker_.Invalidate();
}

void DamageCanvas::Resize(int width, int height) {
    width = std::max(1, width), height = std::max(1, height);
    if (width == width_ && height == height_) return;
    width_ = width, height_ = height;
    Build();
}

const std::vector<PixelBox>& DamageCanvas::Draw(DisplayList list) {
    const Vec2 screen = list.screen;
    damage_ = tracker_.Next(
        std::move(list), [&](const DrawCommand& c) { return drawer_->Bounds(c, width_, height_, screen); },
        width_, height_);
    drawn_.clear();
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
    SDL_ConvertPixels(width_, height_, surface_->format->format, surface_->pixels, surface_->pitch,
                      SDL_PIXELFORMAT_RGBA32, image.rgba.data(), width_ * 4);
    return image;
}

}  // namespace engine
