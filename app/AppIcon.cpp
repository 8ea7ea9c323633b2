/*
 * Draws the application icon from the game's own brick and number art, as pixels or as SVG text.
 * DrawAppIcon renders the brick twice to work out its transparency; DrawMaskableAppIcon puts that
 * result, drawn smaller, on an opaque square of the theme's background. AppIconSvg takes the same
 * colours but traces the number's glyph into rectangles instead of using the renderer. All of them
 * take the first built-in theme, so the list of themes must not be empty.
 */
#include "app/AppIcon.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/ScreenFit.hpp"
#include "ui/Art.hpp"
#include "ui/Themes.hpp"

namespace app {
namespace {

// The brick's number, and so its colour index in the theme's tables (2^5).
constexpr int kNumber = 32;
constexpr int kColorIndex = 5;
constexpr int kSvgSize = 256;
constexpr int kSvgGlyph = 128;
// The brick leaves a small margin in the icon's square, as desktop icon grids expect.
constexpr float kMargin = 1.f / 16;

struct Look {
    engine::Color body, ink;
};

Look IconLook() {
    const game::ThemePreset& daylight = *game::BuiltInThemes()->themes.front();
    return {game::ClampedColor(daylight.spriteColors, kColorIndex),
            game::ClampedColor(daylight.labelColors, kColorIndex)};
}

engine::DrawCommand Quad(engine::SpriteRef sprite, engine::Color color,
                         const std::array<engine::Vec2, 4>& c) {
    engine::DrawCommand cmd;
    cmd.kind = engine::DrawKind::Sprite;
    cmd.sprite = std::move(sprite);
    cmd.color = color;
    cmd.corners = c;
    return cmd;
}

// The clamp keeps each part to two digits, so the # sign, six digits and the end mark fill the 8
// bytes exactly. 0.5 becomes 127.5, rounds to 128 and is written as 80.
std::string Hex(const engine::Color& c) {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

}  // namespace

engine::RgbaImage DrawAppIcon(int size) {
    size = std::max(1, size);
    // The renderer fits the portrait logical screen into its output; an output twice as
    // tall as wide puts whole pixels under the icon's square, which sits in its middle rows.
    const int top = size / 2;
    // For a size of 192 the output is 192 by 384 and the icon takes rows 96 to 287. The margin is
    // 12, so the brick spans 12 to 180 across and 108 to 276 down.
    const auto fit = engine::ScreenFit::For(static_cast<float>(size), static_cast<float>(2 * size));
    const float m = kMargin * static_cast<float>(size);
    const float x0 = m, x1 = static_cast<float>(size) - m;
    const float y0 = static_cast<float>(top) + m, y1 = static_cast<float>(top + size) - m;
    const std::array<engine::Vec2, 4> corners{fit.ToLogical({x0, y1}), fit.ToLogical({x0, y0}),
                                              fit.ToLogical({x1, y0}), fit.ToLogical({x1, y1})};
    const Look look = IconLook();
    const game::Art& art = game::Art::Get();
    const auto glyph = game::Art::NumberGlyph(kNumber, game::GlyphStyle::Solid);

    // Drawn on black and on white: how far a pixel follows the background is its transparency,
    // which keeps the renderer's smoothed edges.
    engine::HeadlessRenderer renderer(size, 2 * size);
    auto render = [&](engine::Color clear) {
        engine::DisplayList list;
        list.clear = clear;
        list.commands.push_back(Quad(art.brick, look.body, corners));
        list.commands.push_back(Quad(glyph, look.ink, corners));
        return renderer.Render(list);
    };
    const engine::RgbaImage onBlack = render(engine::Color{0, 0, 0, 1});
    const engine::RgbaImage onWhite = render(engine::Color{1, 1, 1, 1});

    engine::RgbaImage icon;
    icon.width = icon.height = size;
    icon.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const auto b = onBlack.At(x, y + top), w = onWhite.At(x, y + top);
            // White minus black is what the background adds, so 255 less that is the coverage. A
            // pixel of 64 on black and 191 on white in all three channels has a spread of 127 and
            // an alpha of 128.
            const int spread = ((w.r - b.r) + (w.g - b.g) + (w.b - b.b)) / 3;
            const int alpha = std::clamp(255 - spread, 0, 255);
            // The picture on black holds the colour already multiplied by its alpha, so dividing
            // gives the plain colour back: 64 at alpha 128 becomes 128. Adding half of alpha
            // rounds to nearest, the clamp catches rounding past 255, and alpha 0 must not be
            // divided by.
            auto unmix = [&](int v) {
                return alpha == 0 ? 0 : std::clamp((v * 255 + alpha / 2) / alpha, 0, 255);
            };
            std::uint8_t* px = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            px[0] = static_cast<std::uint8_t>(unmix(b.r));
            px[1] = static_cast<std::uint8_t>(unmix(b.g));
            px[2] = static_cast<std::uint8_t>(unmix(b.b));
            px[3] = static_cast<std::uint8_t>(alpha);
        }
    return icon;
}

engine::RgbaImage DrawMaskableAppIcon(int size) {
    size = std::max(1, size);
    // A square inside the safe circle (radius 0.4 of the side) has a side of at most 0.566;
    // the brick's own margin sits within that.
    const int inner = std::max(1, static_cast<int>(std::lround(size * 0.56)));
    // Drawn at its final size, so no pixels need scaling: 512 gives an inner side of 287, placed
    // from 112 on.
    const engine::RgbaImage brick = DrawAppIcon(inner);
    const engine::Color& bg = game::BuiltInThemes()->themes.front()->background;
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    const int back[3] = {byte(bg.r), byte(bg.g), byte(bg.b)};
    engine::RgbaImage icon;
    icon.width = icon.height = size;
    icon.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    const int at = (size - inner) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint8_t* px = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            const bool on = x >= at && y >= at && x < at + inner && y < at + inner;
            // Outside the brick the pixel has alpha 0, so the blend below yields the background
            // unchanged; adding 127 rounds the division to nearest.
            const auto b = on ? brick.At(x - at, y - at) : engine::RgbaImage::Pixel{0, 0, 0, 0};
            const int c[3] = {b.r, b.g, b.b};
            for (int i = 0; i < 3; ++i)
                px[i] = static_cast<std::uint8_t>((c[i] * b.a + back[i] * (255 - b.a) + 127) / 255);
            px[3] = 255;
        }
    return icon;
}

std::string AppIconSvg() {
    const Look look = IconLook();
    const auto glyph = game::Art::NumberGlyph(kNumber, game::GlyphStyle::Solid, kSvgGlyph);
    const float m = kMargin * kSvgSize, side = kSvgSize - 2 * m;
    const float radius = std::clamp(game::Art::Get().brick->cornerRadius, 0.f, 0.5f) * side;
    char buf[256];
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::snprintf(
        buf, sizeof buf,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
        kSvgSize, kSvgSize, kSvgSize, kSvgSize);
    svg += buf;
    std::snprintf(buf, sizeof buf,
                  "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" fill=\"%s\"/>\n", m, m,
                  side, side, radius, Hex(look.body).c_str());
    svg += buf;
    // The glyph's lit pixels as rectangles: runs along a row, stacked while rows repeat.
    const float unit = side / static_cast<float>(glyph->width);
    // Alpha of one half or more counts as lit, so smoothed edge pixels fall wholly in or out.
    auto lit = [&](int x, int y) {
        return glyph->rgba[(static_cast<std::size_t>(y) * glyph->width + x) * 4 + 3] >= 128;
    };
    // Runs are half open: lit columns 3 to 5 give the pair 3 and 6, so a width is the plain
    // difference. A row with nothing lit gives an empty list.
    auto runs = [&](int y) {
        std::vector<std::pair<int, int>> out;
        for (int x = 0; x < glyph->width;) {
            if (!lit(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < glyph->width && lit(end, y)) ++end;
            out.push_back({x, end});
            x = end;
        }
        return out;
    };
    svg += "  <g fill=\"" + Hex(look.ink) + "\">\n";
    for (int y = 0; y < glyph->height;) {
        const auto row = runs(y);
        // Rows with the very same runs share their rectangles, which keeps the document short:
        // rows 10 to 13 alike give rectangles four pixels high. Empty rows merge too and write
        // nothing.
        int end = y + 1;
        while (end < glyph->height && runs(end) == row) ++end;
        for (const auto& [a, b] : row) {
            std::snprintf(buf, sizeof buf, "    <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\"/>\n",
                          m + a * unit, m + y * unit, (b - a) * unit, (end - y) * unit);
            svg += buf;
        }
        y = end;
    }
    svg += "  </g>\n</svg>\n";
    return svg;
}

}  // namespace app
