// The application icon: a Daylight brick with its number on a transparent square, the
// same in every PNG size and in the SVG.
#include <gtest/gtest.h>

#include <regex>

#include "app/AppIcon.hpp"
#include "ui/Themes.hpp"

namespace {

engine::RgbaImage::Pixel Opaque(const engine::Color& c) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
    return {byte(c.r), byte(c.g), byte(c.b), 255};
}

bool Near(engine::RgbaImage::Pixel a, engine::RgbaImage::Pixel b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

const game::ThemePreset& Daylight() { return *game::BuiltInThemes()->themes.front(); }

}  // namespace

TEST(AppIcon, EachSizeIsABrickOnATransparentSquare) {
    ASSERT_EQ(Daylight().name, "Daylight");
    const auto body = Opaque(game::ClampedColor(Daylight().spriteColors, 5));
    for (int size : {16, 48, 512}) {
        SCOPED_TRACE(size);
        const engine::RgbaImage icon = app::DrawAppIcon(size);
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        // Outside the rounded corners: nothing.
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(icon.At(x, y).a, 0) << x << "," << y;
        // Beside the number, on the brick: its colour, opaque.
        EXPECT_TRUE(Near(icon.At(size / 2, size * 3 / 16), body));
        EXPECT_TRUE(Near(icon.At(size * 3 / 16, size / 2), body));
    }
}

TEST(AppIcon, TheSvgDrawsTheSameBrickAndNumberAsThePng) {
    const std::string svg = app::AppIconSvg();
    const auto body = Opaque(game::ClampedColor(Daylight().spriteColors, 5));
    const auto ink = Opaque(game::ClampedColor(Daylight().labelColors, 5));
    const engine::RgbaImage png = app::DrawAppIcon(256);
    EXPECT_NE(svg.find("viewBox=\"0 0 256 256\""), std::string::npos);
    // Every traced rectangle of the number is ink in the PNG at its middle.
    const std::regex rect(R"re(<rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)"/>)re");
    int rects = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it) {
        const double x = std::stod((*it)[1]) + std::stod((*it)[3]) / 2;
        const double y = std::stod((*it)[2]) + std::stod((*it)[4]) / 2;
        EXPECT_TRUE(Near(png.At(static_cast<int>(x), static_cast<int>(y)), ink, 8)) << x << "," << y;
        ++rects;
    }
    EXPECT_GT(rects, 4);
    char fill[32];
    std::snprintf(fill, sizeof fill, "fill=\"#%02X%02X%02X\"", body.r, body.g, body.b);
    EXPECT_NE(svg.find(fill), std::string::npos) << svg.substr(0, 400);
}
