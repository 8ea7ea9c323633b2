#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "engine/raster/BackendError.hpp"
#include "engine/raster/HeadlessRenderer.hpp"
#include "support/DrawHelpers.hpp"

using namespace engine;
using backend_test::Box;
using backend_test::Label;
using backend_test::Near;
using backend_test::Turned;

namespace {

constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};

// Output pixel of a logical point on a 540 x 960 image (y flipped).
RgbaImage::Pixel At(const RgbaImage& img, float x, float y) {
    return img.At(static_cast<int>(x), static_cast<int>(kScreenHeight - y));
}

struct Ink {
    int count = 0;
    double meanX = 0, meanY = 0;  // image pixels
    int minX = 1 << 30, maxX = -1;
};
// Pixels that differ from the clear colour, inside [x0, x1) x [y0, y1) image pixels.
Ink InkIn(const RgbaImage& img, RgbaImage::Pixel clear, int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!(img.At(x, y) == clear)) {
                ++ink.count;
                ink.meanX += x, ink.meanY += y;
                ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
            }
    if (ink.count) ink.meanX /= ink.count, ink.meanY /= ink.count;
    return ink;
}

class HeadlessRendererTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { renderer = std::make_unique<HeadlessRenderer>(540, 960, FontPaths{}); }
    static void TearDownTestSuite() { renderer.reset(); }
    static RgbaImage Render(std::vector<DrawCommand> commands, Color clear = kBlue) {
        DisplayList list;
        list.clear = clear;
        list.commands = std::move(commands);
        return renderer->Render(list);
    }
    static inline std::unique_ptr<HeadlessRenderer> renderer;
};

TEST_F(HeadlessRendererTest, QuadsLandWhereTheLogicalScreenPutsThemWithYUp) {
    const RgbaImage img = Render({Box(0, 0, 540, 100, kRed), Box(0, 860, 540, 100, kGreen)});
    ASSERT_EQ(img.width, 540);
    ASSERT_EQ(img.height, 960);
    EXPECT_TRUE(Near(img.At(270, 910), 255, 0, 0))
        << "bottom of the logical screen is the bottom of the image";
    EXPECT_TRUE(Near(img.At(270, 50), 0, 255, 0));
    EXPECT_TRUE(Near(img.At(270, 480), 0, 0, 255)) << "the clear colour in between";
    EXPECT_TRUE(Near(img.At(0, 959), 255, 0, 0)) << "a quad on the screen edge fills the edge pixel";
}

TEST_F(HeadlessRendererTest, LetterboxBarsTakeTheClearColourAndNothingDrawsIntoThem) {
    struct Case {
        int w, h;
        int barX, barY;        // a pixel inside a bar
        int insideX, insideY;  // a pixel inside the logical screen
    };
    for (const Case c : {Case{800, 960, 60, 480, 400, 480}, Case{540, 1200, 270, 60, 270, 600},
                         Case{1080, 1000, 1000, 500, 540, 500}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        HeadlessRenderer r(c.w, c.h, FontPaths{});
        DisplayList list;
        list.clear = kBlue;
        list.commands.push_back(Box(-200, -200, 1000, 1400, Color{1, 0, 0, 0.5f}));  // larger than the screen
        const RgbaImage img = r.Render(list);
        EXPECT_TRUE(Near(img.At(c.barX, c.barY), 0, 0, 255)) << "the clear colour, untouched by the red";
        EXPECT_TRUE(Near(img.At(c.insideX, c.insideY), 128, 0, 128)) << "half red over the blue clear colour";
    }
}

TEST_F(HeadlessRendererTest, TurnedQuadFollowsItsCorners) {
    // A 200 x 200 square turned 45 degrees about (270, 480) becomes a diamond.
    const RgbaImage img = Render({Turned(Box(170, 380, 200, 200, kRed), 45)});
    EXPECT_TRUE(Near(At(img, 270, 480 + 130), 255, 0, 0)) << "near the top tip of the diamond";
    EXPECT_TRUE(Near(At(img, 270 + 90, 480 + 90), 0, 0, 255)) << "the square's corner is cut away";
}

TEST_F(HeadlessRendererTest, ShapesFillTheirOutlineInsideTheQuad) {
    const auto rounded = MakeShapeSprite("r", SpriteShape::RoundedRect, 0.25f);
    const auto circle = MakeShapeSprite("c", SpriteShape::Circle);
    const auto hexagon = MakeShapeSprite("h", SpriteShape::Hexagon);
    // Rings 20 wide: the rounded one's outer corners have radius 50, its inner ones 30.
    auto ringOf = [](SpriteShape shape, float radius) {
        auto s = std::make_shared<Sprite>(*MakeShapeSprite("ring", shape, radius));
        s->outline = 0.1f;
        return SpriteRef(s);
    };
    const auto ring = ringOf(SpriteShape::RoundedRect, 0.25f), frame = ringOf(SpriteShape::Rect, 0);
    struct Case {
        const char* what;
        SpriteRef sprite;
        float dx, dy;  // from the centre of a 200 x 200 quad at (270, 480)
        bool filled;
    };
    const Case cases[] = {
        {"rounded centre", rounded, 0, 0, true},
        {"rounded edge middle", rounded, 97, 0, true},
        {"rounded corner", rounded, 97, 97, false},  // radius 50
        {"circle centre", circle, 0, 0, true},
        {"circle on its rim", circle, 0, 97, true},
        {"circle past the rim", circle, 75, 75, false},
        {"hexagon below the top corner", hexagon, 0, 95, true},
        {"hexagon beside the top corner", hexagon, 70, 75, false},
        {"hexagon flat side inside", hexagon, 80, 0, true},
        {"hexagon flat side outside", hexagon, 92, 0, false},  // sides at sqrt(3)/2 * 100
        {"ring band at the edge middle", ring, 90, 0, true},
        {"ring hole", ring, 0, 0, false},
        {"ring hole next to the band", ring, 0, 77, false},
        {"ring corner cut away", ring, 97, 97, false},
        {"ring band around the corner", ring, 78, 78, true},    // 40 from the corner's centre
        {"ring inner corner rounded too", ring, 73, 73, true},  // 33 from it: a square hole reaches 80
        {"ring inner corner hole", ring, 68, 68, false},
        {"square ring keeps its corner", frame, 97, 97, true},
        {"square ring hole", frame, 78, 78, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RgbaImage img = Render({Box(170, 380, 200, 200, kRed, c.sprite)});
        const auto p = At(img, 270 + c.dx, 480 + c.dy);
        if (c.filled)
            EXPECT_TRUE(Near(p, 255, 0, 0)) << int(p.r) << "," << int(p.g) << "," << int(p.b);
        else
            EXPECT_TRUE(Near(p, 0, 0, 255)) << int(p.r) << "," << int(p.g) << "," << int(p.b);
    }
}

TEST_F(HeadlessRendererTest, ColourAlphaBlendsOverWhatIsBelow) {
    const RgbaImage img =
        Render({Box(100, 100, 200, 200, kGreen), Box(200, 100, 200, 200, Color{1, 0, 0, 0.25f})});
    EXPECT_TRUE(Near(At(img, 150, 200), 0, 255, 0));
    EXPECT_TRUE(Near(At(img, 250, 200), 64, 191, 0)) << "a quarter red over green";
    EXPECT_TRUE(Near(At(img, 350, 200), 64, 0, 191)) << "a quarter red over blue";
}

TEST_F(HeadlessRendererTest, BitmapSpritePixelsAppearUprightAndTinted) {
    // 2 x 2, rows top first: red, green / blue, white.
    auto bitmap = std::make_shared<Sprite>();
    bitmap->shape = SpriteShape::Bitmap;
    bitmap->width = bitmap->height = 2;
    bitmap->rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const RgbaImage img = Render({Box(100, 500, 200, 200, Color{1, 1, 1, 1}, bitmap),
                                  Box(300, 100, 200, 200, Color{1, 1, 0, 1}, bitmap)},
                                 Color{0, 0, 0, 1});
    EXPECT_TRUE(Near(At(img, 150, 650), 255, 0, 0, 40)) << "top left";
    EXPECT_TRUE(Near(At(img, 250, 650), 0, 255, 0, 40)) << "top right";
    EXPECT_TRUE(Near(At(img, 150, 550), 0, 0, 255, 40)) << "bottom left";
    EXPECT_TRUE(Near(At(img, 250, 550), 255, 255, 255, 40)) << "bottom right";
    EXPECT_TRUE(Near(At(img, 450, 150), 255, 255, 0, 40)) << "white tinted yellow";
    EXPECT_TRUE(Near(At(img, 350, 150), 0, 0, 0, 40)) << "blue tinted yellow is black";
}

TEST_F(HeadlessRendererTest, TextInksInsideItsBoxAligned) {
    const RgbaImage::Pixel blue{0, 0, 255, 255};
    // Box from x 120 to 420, image rows 460 to 560.
    auto inkOf = [&](TextAlign align, float scale = 1) {
        DrawCommand t = Label(120, 400, 300, 100, "2048", 40, align);
        t.textScale = scale;
        const RgbaImage img = Render({t});
        EXPECT_EQ(InkIn(img, blue, 0, 0, 540, 460).count + InkIn(img, blue, 0, 560, 540, 960).count, 0)
            << "no ink above or below the box";
        return InkIn(img, blue, 0, 460, 540, 560);
    };
    const Ink left = inkOf(TextAlign::Left), centre = inkOf(TextAlign::Center),
              right = inkOf(TextAlign::Right);
    ASSERT_GT(centre.count, 200);
    EXPECT_NEAR(centre.meanX, 270, 6);
    EXPECT_NEAR(centre.meanY, 510, 8) << "centred vertically";
    EXPECT_GE(left.minX, 120);
    EXPECT_LT(left.minX, 130);
    EXPECT_LE(right.maxX, 420);
    EXPECT_GT(right.maxX, 410);
    const Ink doubled = inkOf(TextAlign::Center, 2);
    EXPECT_NEAR(doubled.maxX - doubled.minX, 2.0 * (centre.maxX - centre.minX), 6)
        << "textScale scales glyphs";
}

TEST_F(HeadlessRendererTest, TextIsDrawnAtThePixelSizeOfTheOutput) {
    HeadlessRenderer big(1080, 1920, FontPaths{});
    DisplayList list;
    list.clear = kBlue;
    list.commands.push_back(Label(120, 400, 300, 100, "2048", 40));
    const Ink small = InkIn(renderer->Render(list), {0, 0, 255, 255}, 0, 0, 540, 960);
    const Ink large = InkIn(big.Render(list), {0, 0, 255, 255}, 0, 0, 1080, 1920);
    ASSERT_GT(small.count, 0);
    EXPECT_NEAR(large.maxX - large.minX, 2.0 * (small.maxX - small.minX), 4);
    EXPECT_NEAR(large.meanX, 540, 8);
}

TEST_F(HeadlessRendererTest, SameListGivesTheSameBytes) {
    const auto rounded = MakeShapeSprite("r", SpriteShape::RoundedRect, 0.2f);
    std::vector<DrawCommand> busy;
    for (int i = 0; i < 9; ++i) {
        busy.push_back(
            Turned(Box(20.f + i * 58, 300, 54, 54, Color{0.9f, 0.4f, 0.1f * i, 0.9f}, rounded), i * 7.f));
        busy.push_back(Turned(Label(20.f + i * 58, 300, 54, 54, std::to_string(2 << i), 20), i * 7.f));
    }
    busy.push_back(Box(0, 0, 540, 80, Color{0, 0, 0, 0.5f}, MakeShapeSprite("c", SpriteShape::Circle)));
    const RgbaImage a = Render(busy);
    const RgbaImage b = Render(busy);
    EXPECT_TRUE(a.rgba == b.rgba) << "same renderer, later frame";
    HeadlessRenderer fresh(540, 960, FontPaths{});
    DisplayList list;
    list.clear = kBlue;
    list.commands = busy;
    EXPECT_TRUE(fresh.Render(list).rgba == a.rgba) << "a new renderer";

    const auto png = HeadlessRenderer::EncodePng(a);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png, HeadlessRenderer::EncodePng(b));
}

TEST_F(HeadlessRendererTest, WritePngReportsAnUnwritablePath) {
    const RgbaImage img = Render({});
    std::string error;
    EXPECT_FALSE(HeadlessRenderer::WritePng(img, "/nonexistent-dir/shot.png", &error));
    EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos) << error;
    const std::string path = testing::TempDir() + "numbrick_shot.png";
    ASSERT_TRUE(HeadlessRenderer::WritePng(img, path, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto expected = HeadlessRenderer::EncodePng(img);
    EXPECT_EQ(bytes, std::string(expected.begin(), expected.end()));
    std::remove(path.c_str());
}

TEST_F(HeadlessRendererTest, TextCacheStaysBoundedWhenStringsKeepChanging) {
    for (int frame = 0; frame < 30; ++frame) {
        std::vector<DrawCommand> labels;
        for (int i = 0; i < 100; ++i)
            labels.push_back(Label(0, 0, 100, 40, std::to_string(frame * 100 + i), 16));
        Render(labels);
    }
    EXPECT_LT(renderer->CachedTextures(), 2200u);
}

// A playing clip puts a new bitmap sprite on screen every frame; the old frame's texture
// must go with it, or each play keeps every frame it showed.
TEST_F(HeadlessRendererTest, AClipsReplacedFramesLeaveNoTexturesBehind) {
    const std::size_t before = renderer->CachedTextures();
    for (int frame = 0; frame < 120; ++frame) {
        auto sprite = std::make_shared<Sprite>();
        sprite->shape = SpriteShape::Bitmap;
        sprite->width = 270, sprite->height = 200;
        sprite->rgba.assign(270u * 200u * 4u, static_cast<std::uint8_t>(frame));
        Render({Box(0, 300, 540, 400, Color{1, 1, 1, 1}, std::move(sprite))});
    }
    EXPECT_LE(renderer->CachedTextures(), before + 1) << "only the frame still on screen is kept";
}

TEST(HeadlessFonts, AMissingOrBrokenFontNamesThePathAndTheSetting) {
    const std::string notAFont = testing::TempDir() + "numbrick_not_a_font.ttf";
    std::ofstream(notAFont) << "this is not a font";
    const std::string empty = testing::TempDir() + "numbrick_empty.ttf";
    std::ofstream{empty};
    struct Case {
        FontPaths paths;
        std::string path, setting;
    };
    const Case cases[] = {
        {{"/nowhere/Regular.ttf", FontPaths{}.bold}, "/nowhere/Regular.ttf", "NUMBRICK_FONT"},
        {{FontPaths{}.regular, "/nowhere/Bold.ttf"}, "/nowhere/Bold.ttf", "NUMBRICK_FONT_BOLD"},
        {{notAFont, FontPaths{}.bold}, notAFont, "NUMBRICK_FONT"},
        {{"/tmp", FontPaths{}.bold}, "/tmp", "NUMBRICK_FONT"},
        {{FontPaths{}.regular, empty}, empty, "NUMBRICK_FONT_BOLD"},  // nothing to map
    };
    for (const Case& c : cases) {
        try {
            HeadlessRenderer r(54, 96, c.paths);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const BackendError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.path), std::string::npos) << what;
            EXPECT_NE(what.find(c.setting + " "), std::string::npos) << what;
        }
    }
    std::remove(notAFont.c_str());
    std::remove(empty.c_str());
}

}  // namespace
