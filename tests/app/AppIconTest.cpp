// The application icon: a Daylight brick with its number on a transparent square, the
// same in every PNG size and in the SVG.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <vector>

#include "app/AppIcon.hpp"
#include "ui/Themes.hpp"

namespace {

// Rounds each channel to the nearest byte, so 0.5 becomes 127.5 and then 128. The alpha of `c` is
// dropped and 255 used. Channels must lie in 0 to 1, or the cast to a byte wraps.
engine::RgbaImage::Pixel Opaque(const engine::Color& c) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
    return {byte(c.r), byte(c.g), byte(c.b), 255};
}

// Each channel is compared by itself, alpha included, and a difference equal to the tolerance
// still passes.
bool Near(engine::RgbaImage::Pixel a, engine::RgbaImage::Pixel b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

// Takes the theme by its place, first in the built-in list; the name check in the first test
// catches a reordering.
const game::ThemePreset& Daylight() { return *game::BuiltInThemes()->themes.front(); }

}  // namespace

TEST(AppIcon, EachSizeIsABrickOnATransparentSquare) {
    ASSERT_EQ(Daylight().name, "Daylight");
    const auto body = Opaque(game::ClampedColor(Daylight().spriteColors, 5));
    for (int size : {16, 48, 512}) {
        SCOPED_TRACE(size);
        const engine::RgbaImage icon = app::DrawAppIcon(size);
        // The size is asserted before any pixel is read, since the corner checks below reach up to
        // size - 1.
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        // Outside the rounded corners: nothing.
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(icon.At(x, y).a, 0) << x << "," << y;
        // Beside the number, on the brick: its colour, opaque.
        EXPECT_TRUE(Near(icon.At(size / 2, size * 3 / 16), body));
        // The sample point scales with the icon: (3, 8) at size 16, (9, 24) at 48 and (96, 256) at
        // 512.
        EXPECT_TRUE(Near(icon.At(size * 3 / 16, size / 2), body));
    }
}

TEST(AppIcon, TheSvgDrawsTheSameBrickAndNumberAsThePng) {
    const std::string svg = app::AppIconSvg();
    const auto body = Opaque(game::ClampedColor(Daylight().spriteColors, 5));
    const auto ink = Opaque(game::ClampedColor(Daylight().labelColors, 5));
    // Drawn at 256 to match the SVG's viewBox, so one SVG unit is one pixel and coordinates need
    // no scaling.
    const engine::RgbaImage png = app::DrawAppIcon(256);
    EXPECT_NE(svg.find("viewBox=\"0 0 256 256\""), std::string::npos);
    // Every traced rectangle of the number is ink in the PNG at its middle.
    const std::regex rect(R"re(<rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)"/>)re");
    int rects = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it) {
        // The middle is the corner plus half the side: x 100 with width 9 gives 104.5, which the
        // cast below turns into pixel 104.
        const double x = std::stod((*it)[1]) + std::stod((*it)[3]) / 2;
        const double y = std::stod((*it)[2]) + std::stod((*it)[4]) / 2;
        EXPECT_TRUE(Near(png.At(static_cast<int>(x), static_cast<int>(y)), ink, 8)) << x << "," << y;
        ++rects;
    }
    // Without this count the loop would pass on an SVG whose rectangles the pattern does not
    // match.
    EXPECT_GT(rects, 4);
    char fill[32];
    // The digits are upper case and the search is exact, so the SVG has to write its colours in
    // upper case too.
    std::snprintf(fill, sizeof fill, "fill=\"#%02X%02X%02X\"", body.r, body.g, body.b);
    EXPECT_NE(svg.find(fill), std::string::npos) << svg.substr(0, 400);
}

TEST(AppIcon, TheMaskableIconKeepsTheBrickInTheSafeCircleOnAnOpaqueDaylightSquare) {
    const auto background = Opaque(Daylight().background);
    const auto body = Opaque(game::ClampedColor(Daylight().spriteColors, 5));
    const int size = 512;
    const engine::RgbaImage icon = app::DrawMaskableAppIcon(size);
    ASSERT_EQ(icon.width, size);
    int outside = 0, opaque = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const auto p = icon.At(x, y);
            opaque += p.a == 255;
            const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
            // The circle's radius is 0.4 of the side, 204.8 pixels at 512, measured from the
            // icon's centre to each pixel's centre; hence the 0.5 above. Outside it a pixel must
            // match the background.
            if (dx * dx + dy * dy > 0.4 * 0.4 * size * size && !Near(p, background)) ++outside;
        }
    EXPECT_EQ(opaque, size * size) << "a maskable icon has no transparent pixel";
    EXPECT_EQ(outside, 0) << "pixels of the brick outside the safe circle";
    // At 512 this reads pixel (256, 153), which is 102.5 above the centre and so well inside the
    // circle.
    EXPECT_TRUE(Near(icon.At(size / 2, size * 3 / 10), body)) << "the brick shows above its number";
}

// The page's icons are kept in web/icons/ (the web build cannot run the native drawing); they
// must be what `numbrick-icon --web` draws today.
TEST(AppIcon, TheWebIconsInTheTreeAreTheToolsDrawing) {
    for (const app::WebIcon& icon : app::kWebIcons) {
        SCOPED_TRACE(icon.file);
        const auto drawn = engine::HeadlessRenderer::EncodePng(
            icon.maskable ? app::DrawMaskableAppIcon(icon.size) : app::DrawAppIcon(icon.size));
        std::ifstream in(std::string(NUMBRICK_SOURCE_DIR) + "/web/icons/" + icon.file, std::ios::binary);
        // A file that cannot be opened reads as an empty vector, so a missing icon fails the
        // comparison below as well.
        const std::vector<std::uint8_t> kept((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
        // The encoded bytes are compared, not the pixels, so a change in PNG encoding also calls
        // for new files.
        EXPECT_TRUE(kept == drawn) << "run: numbrick-icon --web web/icons";
    }
}

TEST(AppIcon, TheWebManifestNamesTheseIconsAndTheDaylightBackground) {
    std::ifstream in(std::string(NUMBRICK_SOURCE_DIR) + "/web/manifest.webmanifest");
    // With exceptions turned off, a missing or malformed manifest gives a discarded value, which
    // the next assertion rejects.
    const auto manifest = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(manifest.is_object());
    const auto bg = Opaque(Daylight().background);
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", bg.r, bg.g, bg.b);
    EXPECT_EQ(manifest.value("background_color", ""), hex);
    EXPECT_EQ(manifest.value("theme_color", ""), hex);
    ASSERT_TRUE(manifest["icons"].is_array());
    // Equal lengths are needed before the loop, which pairs entries by index: the manifest must
    // keep the order of kWebIcons.
    ASSERT_EQ(manifest["icons"].size(), std::size(app::kWebIcons));
    for (std::size_t i = 0; i < std::size(app::kWebIcons); ++i) {
        const auto& icon = manifest["icons"][i];
        const app::WebIcon& drawn = app::kWebIcons[i];
        const std::string side = std::to_string(drawn.size);
        EXPECT_EQ(icon.value("src", ""), std::string("icons/") + drawn.file);
        EXPECT_EQ(icon.value("sizes", ""), side + "x" + side);
        EXPECT_EQ(icon.value("purpose", ""), drawn.maskable ? "maskable" : "any");
    }
}
