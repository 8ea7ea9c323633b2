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

// The logical screen takes the output's shape: upright ones keep 540 across, wide ones 540
// high (1040 across at least), so the bars stay small; only beyond 2.4 : 1 do they grow.
TEST(ScreenFit, TheLogicalScreenFollowsTheOutputsShape) {
    struct Case {
        float w, h;
        Vec2 logical;
        float bars;  // share of the output the bars take, at most
    };
    const Case cases[] = {
        {540, 960, {540, 960}, 0},       {390, 844, {540, 1168.6f}, 0}, {844, 390, {1168.6f, 540}, 0},
        {320, 480, {640, 960}, 0},       {1280, 800, {1040, 650}, 0},   {1920, 1080, {1040, 585}, 0},
        {2560, 1440, {1040, 585}, 0},    {1000, 1000, {960, 960}, 0},   {300, 1000, {540, 1296}, 0.3f},
        {3000, 1000, {1296, 540}, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const Vec2 logical = LogicalScreenFor(c.w, c.h);
        EXPECT_NEAR(logical.x, c.logical.x, 0.1f);
        EXPECT_NEAR(logical.y, c.logical.y, 0.1f);
        const ScreenFit fit = ScreenFit::For(c.w, c.h, logical);
        const float shown = logical.x * fit.scale * logical.y * fit.scale;
        EXPECT_LE(1 - shown / (c.w * c.h), c.bars + 1e-4f);
        // Corners map to the output's corners (or the bars' inner edges).
        const Vec2 topLeft = fit.ToOutput({0, logical.y});
        EXPECT_NEAR(topLeft.x, fit.offsetX, 1e-3f);
        EXPECT_NEAR(topLeft.y, fit.offsetY, 1e-3f);
    }
    EXPECT_EQ(LogicalScreenFor(0, 0), (Vec2{540, 960})) << "a minimised window";
}
