#include <gtest/gtest.h>

#include "engine/ScreenFit.hpp"

using namespace engine;

namespace {

TEST(ScreenFit, MapsLogicalPointsIntoTheLetterboxedOutputAndBack) {
    struct Case {
        float w, h;
        Vec2 logical, output;
    };
    const Case cases[] = {
        {540, 960, {0, 0}, {0, 960}},          // bottom left is the last row
        {540, 960, {540, 960}, {540, 0}},      // top right is the first row
        {1080, 1920, {270, 480}, {540, 960}},  // high DPI: twice the pixels
        {1000, 960, {0, 960}, {230, 0}},       // too wide: bars left and right
        {540, 1160, {0, 0}, {0, 1060}},        // too tall: bars above and below
        {270, 960, {540, 0}, {270, 720}},      // half size, centred vertically
        {800, 600, {270, 480}, {400, 300}},    // landscape window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.logical.x << "," << c.logical.y);
        const ScreenFit fit = ScreenFit::For(c.w, c.h);
        const Vec2 out = fit.ToOutput(c.logical);
        EXPECT_NEAR(out.x, c.output.x, 1e-3);
        EXPECT_NEAR(out.y, c.output.y, 1e-3);
        const Vec2 back = fit.ToLogical(c.output);
        EXPECT_NEAR(back.x, c.logical.x, 1e-3);
        EXPECT_NEAR(back.y, c.logical.y, 1e-3);
    }
}

TEST(ScreenFit, ViewportIsTheScreenInWholePixelsAndBarsMapOutsideIt) {
    const ScreenFit wide = ScreenFit::For(1000, 960);
    const auto vp = wide.Viewport();
    EXPECT_EQ(vp.x, 230);
    EXPECT_EQ(vp.y, 0);
    EXPECT_EQ(vp.w, 540);
    EXPECT_EQ(vp.h, 960);
    EXPECT_LT(wide.ToLogical({100, 480}).x, 0) << "a click in the left bar is off the screen";
    EXPECT_GT(wide.ToLogical({900, 480}).x, kScreenWidth);

    const ScreenFit minimised = ScreenFit::For(0, 0);  // a minimised window reports no size
    EXPECT_EQ(minimised.scale, 0);
    EXPECT_EQ(minimised.ToLogical({10, 10}), Vec2{});
}

}  // namespace
