// What every theme puts on screen stays legible: the page dots and the current theme's card
// stand out from what lies under them, measured on the drawn picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/raster/HeadlessRenderer.hpp"
#include "support/AppRun.hpp"
#include "ui/ThemeController.hpp"
#include "ui/ThemePreview.hpp"

namespace {

using app_test::AppRun;
using engine::RgbaImage;
using engine::Vec2;

// WCAG 2 relative luminance and contrast ratio of drawn pixels.
double Channel(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(RgbaImage::Pixel p) {
    return 0.2126 * Channel(p.r) + 0.7152 * Channel(p.g) + 0.0722 * Channel(p.b);
}
double Contrast(RgbaImage::Pixel a, RgbaImage::Pixel b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class Legibility : public ::testing::Test {
  protected:
    // The picture of the scene as it stands.
    RgbaImage Picture(AppRun& run) { return renderer.Render(run.engine().Draw()); }
    static RgbaImage::Pixel At(const RgbaImage& img, Vec2 screen) {
        return img.At(static_cast<int>(std::floor(screen.x)), static_cast<int>(std::floor(960 - screen.y)));
    }
    static engine::Object* Find(const std::string& path) { return engine::Find(path); }

    testing_support::TempDir dir;
    engine::HeadlessRenderer renderer{540, 960};
};

}  // namespace

TEST_F(Legibility, PageDotsStandOutFromTheBackgroundInEveryTheme) {
    AppRun run(dir);
    auto& controller = game::ThemeController::Instance();
    for (const auto& theme : controller.GetThemes()) {
        SCOPED_TRACE(theme->name);
        controller.SetCurrentTheme(theme);
        run.Do("frames 2");
        const RgbaImage img = Picture(run);
        const int shown = run.State()["index"];
        std::vector<RgbaImage::Pixel> dots;
        for (int i = 0;; ++i) {
            engine::Object* dot = Find("page" + std::to_string(i));
            if (!dot) break;
            dots.push_back(At(img, dot->rect().worldCenter()));
        }
        ASSERT_GE(dots.size(), 5u);
        // Between the first two dots lies the background the row is drawn on.
        const Vec2 gap = (Find("page0")->rect().worldCenter() + Find("page1")->rect().worldCenter()) * 0.5f;
        const RgbaImage::Pixel ground = At(img, gap);
        for (size_t i = 0; i < dots.size(); ++i)
            EXPECT_GE(Contrast(dots[i], ground), 3.0) << "dot " << i << (int(i) == shown ? " (shown)" : "");
        const size_t other = shown == 0 ? 1 : 0;
        EXPECT_GE(Contrast(dots[static_cast<size_t>(shown)], dots[other]), 1.8)
            << "the shown page's dot reads apart from the others";
    }
}

TEST_F(Legibility, TheCurrentThemesCardStandsOutFromThePanelInEveryTheme) {
    AppRun run(dir);
    run.Do("tap themeButton\nframes 30");
    auto& controller = game::ThemeController::Instance();
    const engine::Object* plate = Find("ThemePanel/content/plate");
    ASSERT_NE(plate, nullptr);
    for (const auto& theme : controller.GetThemes()) {
        SCOPED_TRACE(theme->name);
        std::string name = "theme" + theme->name;
        std::erase(name, ' ');
        run.Do("tap " + name + "\nframes 2");  // tried on: the panel's plate and card wear it
        ASSERT_EQ(run.State()["theme"], theme->name);
        const RgbaImage img = Picture(run);
        const auto c = Find(name)->rect().worldCorners();  // BL, TL, TR, BR
        const Vec2 middle = (c[0] + c[2]) * 0.5f;
        // Across each side of the card, from 5 points outside it to 8 inside: some pixel of
        // that edge must stand out from the plate just beyond it.
        struct Side {
            Vec2 edge, inward;
        } sides[] = {{{c[0].x, middle.y}, {1, 0}},
                     {{c[2].x, middle.y}, {-1, 0}},
                     {{middle.x, c[0].y}, {0, 1}},
                     {{middle.x, c[2].y}, {0, -1}}};
        for (const Side& s : sides) {
            const RgbaImage::Pixel ground = At(img, s.edge - s.inward * 6.5f);
            double best = 0;
            for (float d = -5; d <= 8; d += 1)
                best = std::max(best, Contrast(At(img, s.edge + s.inward * d), ground));
            EXPECT_GE(best, 3.0) << "side through (" << s.edge.x << ", " << s.edge.y << ")";
        }
    }
}
