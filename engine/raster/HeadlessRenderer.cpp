/*
 * Renders display lists without a window: a software renderer draws into an RGBA32 surface held in
 * memory, and the pixels are then copied out as an image. Drawing itself is delegated to
 * DisplayListRenderer, which keeps its textures between calls to Render. PNG encoding and writing
 * are separate steps that need only an image.
 */
#include "engine/raster/HeadlessRenderer.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/raster/BackendError.hpp"
#include "engine/raster/DisplayListRenderer.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace engine {

// The renderer draws into the surface, so it is declared second and thus destroyed first.
struct HeadlessRenderer::Sdl {
    sdl::SurfacePtr surface;
    sdl::RendererPtr renderer;
};

// Sizes below 1 become 1. If a step throws, the members already built release what was created so
// far.
HeadlessRenderer::HeadlessRenderer(int width, int height, const FontPaths& fonts)
    : width_(std::max(1, width)), height_(std::max(1, height)), sdl_(std::make_unique<Sdl>()) {
    sdl_->surface.reset(SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32));
    if (!sdl_->surface)
        throw BackendError(std::string("headless: cannot create a surface: ") + SDL_GetError());
    sdl_->renderer.reset(SDL_CreateSoftwareRenderer(sdl_->surface.get()));
    if (!sdl_->renderer)
        throw BackendError(std::string("headless: cannot create the software renderer: ") + SDL_GetError());
    drawer_ = std::make_unique<DisplayListRenderer>(sdl_->renderer.get(), fonts);
}

HeadlessRenderer::~HeadlessRenderer() {
    drawer_.reset();  // its textures belong to the renderer
}

RgbaImage HeadlessRenderer::Render(const DisplayList& list) {
    drawer_->Draw(list, width_, height_);
    RgbaImage image;
    image.width = width_;
    image.height = height_;
    // Widening before multiplying keeps the product out of int range limits; a 2x2 picture takes
    // 16 bytes, in rows of 8.
    image.rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
    SDL_RenderReadPixels(sdl_->renderer.get(), nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                         width_ * 4);
    return image;
}

std::size_t HeadlessRenderer::CachedTextures() const { return drawer_->CachedTextures(); }

std::vector<std::uint8_t> HeadlessRenderer::EncodePng(const RgbaImage& image) {
    std::vector<std::uint8_t> out;
    // A buffer too short for its stated size gives an empty result, since the encoder would read
    // past its end.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4)
        return out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
            // Appending keeps the bytes in order even if the encoder delivers them in several
            // pieces.
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data),
                          static_cast<std::uint8_t*>(data) + size);
        },
        &out, image.width, image.height, 4, image.rgba.data(), image.width * 4);
    return out;
}

bool HeadlessRenderer::WritePng(const RgbaImage& image, const std::string& path, std::string* error) {
    const auto bytes = EncodePng(image);
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (bytes.empty()) return fail("empty image");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot open " + path + ": " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so a late write failure shows in the check below.
    out.close();
    if (!out) return fail("cannot write " + path);
    return true;
}

}  // namespace engine
