#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/DisplayList.hpp"
#include "engine/raster/TextRenderer.hpp"

namespace engine {

class DisplayListRenderer;

// An RGBA picture, rows top first.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    struct Pixel {
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
        bool operator==(const Pixel&) const = default;
    };
    Pixel At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

// Draws display lists into memory with SDL's software renderer: no window, no display, no
// GPU, and the same list always gives the same bytes. Uses the window's drawing code.
class HeadlessRenderer {
  public:
    // `width` x `height` output pixels; the logical screen is letterboxed into them.
    HeadlessRenderer(int width = 540, int height = 960, const FontPaths& fonts = FontPaths{});
    ~HeadlessRenderer();
    HeadlessRenderer(const HeadlessRenderer&) = delete;
    HeadlessRenderer& operator=(const HeadlessRenderer&) = delete;

    RgbaImage Render(const DisplayList& list);
    int width() const { return width_; }
    // Textures kept for bitmaps and strings (tests watch it stay bounded).
    std::size_t CachedTextures() const;
    int height() const { return height_; }

    static std::vector<std::uint8_t> EncodePng(const RgbaImage& image);
    // False (and `error`, when given, says why) if the file cannot be written.
    static bool WritePng(const RgbaImage& image, const std::string& path, std::string* error = nullptr);

  private:
    struct Sdl;
    int width_, height_;
    std::unique_ptr<Sdl> sdl_;
    std::unique_ptr<DisplayListRenderer> drawer_;
};

}  // namespace engine
