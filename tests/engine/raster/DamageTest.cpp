// Damage tracking: what a frame redraws is exactly what changed, and drawing only that
// gives the same picture as drawing everything.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/App.hpp"
#include "engine/Damage.hpp"
#include "engine/raster/DamageCanvas.hpp"
#include "engine/raster/HeadlessRenderer.hpp"
#include "games/figures/GameController1010.hpp"
#include "shell/GameSelector.hpp"
#include "support/DrawHelpers.hpp"
#include "support/FirstStart.hpp"
#include "support/RealWindow.hpp"
#include "support/TempDir.hpp"
#include "ui/ThemeController.hpp"

using namespace engine;
using backend_test::Box;
using backend_test::Label;
using backend_test::TestBitmap;

namespace {

constexpr int kW = 540, kH = 960;

// Boxes straight from the corners, one logical unit per pixel (the diff does not care how
// a back end measures, only that it is told).
std::vector<PixelBox> Boxes(const DisplayList& list) {
    std::vector<PixelBox> out;
    for (const DrawCommand& c : list.commands)
        out.push_back({static_cast<int>(c.corners[0].x), static_cast<int>(c.corners[0].y),
                       static_cast<int>(c.corners[2].x), static_cast<int>(c.corners[2].y)});
    return out;
}

std::vector<bool> Mask(const std::vector<PixelBox>& boxes) {
    std::vector<bool> m(static_cast<std::size_t>(kW) * kH, false);
    for (const PixelBox& b : boxes)
        for (int y = std::max(0, b.y0); y < std::min(kH, b.y1); ++y)
            for (int x = std::max(0, b.x0); x < std::min(kW, b.x1); ++x)
                m[static_cast<std::size_t>(y) * kW + x] = true;
    return m;
}

DisplayList Board() {
    DisplayList l;
    l.clear = Color{0.1f, 0.1f, 0.2f, 1};
    l.commands.push_back(Box(20, 200, 500, 500, Color{0.3f, 0.3f, 0.3f, 1}));  // 0 board
    for (int i = 0; i < 4; ++i)
        l.commands.push_back(Box(30 + 60.f * i, 210, 50, 50, Color{0.9f, 0.5f, 0.1f, 1}));
    l.commands.push_back(Label(20, 800, 500, 60, "SCORE 12", 30));  // 5
    return l;
}

}  // namespace

TEST(Damage, IsExactlyTheUnionOfWhatChanged) {
    struct Case {
        const char* what;
        std::function<void(DisplayList&)> change;
        std::vector<PixelBox> expected;  // in Boxes() units
    };
    const DisplayList before = Board();
    const std::vector<Case> cases = {
        {"nothing", [](DisplayList&) {}, {}},
        {"a brick moved",
         [](DisplayList& l) {
             l.commands[2] = Box(90, 390, 50, 50, Color{0.9f, 0.5f, 0.1f, 1});
         },
         {{90, 210, 140, 260}, {90, 390, 140, 440}}},
        {"a label changed", [](DisplayList& l) { l.commands[5].text = "SCORE 16"; }, {{20, 800, 520, 860}}},
        {"a panel shown",
         [](DisplayList& l) {
             l.commands.push_back(Box(70, 300, 400, 300, Color{1, 1, 1, 0.9f}));
             l.commands.push_back(Label(170, 320, 200, 60, "PLAY AGAIN", 24));
         },
         {{70, 300, 470, 600}}},
        {"a brick gone and one faded",
         [](DisplayList& l) {
             l.commands.erase(l.commands.begin() + 1);
             l.commands[2].color.a = 0.5f;
         },
         {{30, 210, 80, 260}, {150, 210, 200, 260}}},
        {"two overlapping bricks swapped in depth",
         [](DisplayList& l) {
             l.commands[1] = Box(30, 210, 80, 80, Color{0, 1, 0, 1});
             l.commands[2] = Box(60, 240, 80, 80, Color{0, 0, 1, 1});
             DisplayList swapped = l;
             std::swap(swapped.commands[1], swapped.commands[2]);
             l = swapped;
         },
         {{30, 210, 110, 290}, {60, 210, 140, 320}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayList after = before;
        c.change(after);
        const Damage d = Diff(before, Boxes(before), after, Boxes(after));
        EXPECT_FALSE(d.full);
        const std::vector<bool> expected = Mask(c.expected);
        EXPECT_EQ(Mask(d.boxes), expected);
        EXPECT_EQ(d.Pixels(kW, kH), std::count(expected.begin(), expected.end(), true));
    }
}

TEST(Damage, AFrameThatOnlyRemovesDrawingDamagesExactlyWhatWasRemoved) {
    // Each case is the board with more on it; the frame after goes back to the board alone.
    struct Case {
        const char* what;
        std::function<void(DisplayList&)> add;
        std::vector<PixelBox> expected;  // what was taken away, in Boxes() units
    };
    const std::vector<Case> cases = {
        {"an overlay closed",
         [](DisplayList& l) {
             l.commands.push_back(Box(0, 0, 540, 960, Color{0, 0, 0, 0.55f}));  // its shade
             l.commands.push_back(Box(40, 200, 460, 560, Color{1, 1, 1, 1}));
             l.commands.push_back(Label(60, 640, 420, 50, "How to play", 36));
         },
         {{0, 0, 540, 960}}},
        {"a panel closed under what stays on top",
         [](DisplayList& l) {
             const DrawCommand score = l.commands.back();
             l.commands.pop_back();
             l.commands.push_back(Box(70, 300, 400, 300, Color{1, 1, 1, 0.9f}));
             l.commands.push_back(Label(170, 320, 200, 60, "PLAY AGAIN", 24));
             l.commands.push_back(score);
         },
         {{70, 300, 470, 600}}},
        {"the first brick and the board's last command gone",
         [](DisplayList& l) {
             l.commands.insert(l.commands.begin(), Box(5, 5, 10, 10, Color{1, 0, 0, 1}));
             l.commands.push_back(Box(300, 100, 20, 30, Color{0, 1, 0, 1}));
         },
         {{5, 5, 15, 15}, {300, 100, 320, 130}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayList before = Board();
        c.add(before);
        const DisplayList after = Board();
        DamageTracker t;
        t.Next(before, Boxes(before), kW, kH);
        const Damage d = t.Next(after, Boxes(after), kW, kH);
        EXPECT_FALSE(d.full);
        const std::vector<bool> expected = Mask(c.expected);
        EXPECT_EQ(Mask(d.boxes), expected);
        EXPECT_EQ(d.Pixels(kW, kH), std::count(expected.begin(), expected.end(), true));
    }
}

TEST(Damage, ANewClearColourOrSizeRedrawsEverything) {
    DamageTracker t;
    DisplayList l = Board();
    EXPECT_TRUE(t.Next(l, Boxes(l), kW, kH).full) << "first frame";
    EXPECT_TRUE(t.Next(l, Boxes(l), kW, kH).None());
    l.clear = Color{1, 1, 1, 1};
    EXPECT_TRUE(t.Next(l, Boxes(l), kW, kH).full) << "theme background";
    EXPECT_TRUE(t.Next(l, Boxes(l), kW + 1, kH).full) << "resized";
    t.Invalidate();
    EXPECT_TRUE(t.Next(l, Boxes(l), kW + 1, kH).full) << "invalidated";
}

// Its own picture, or a surface of the layouts windows have (drawn straight into).
class CanvasTarget : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(CanvasTarget, PartialRedrawsMatchFullOnesWithTextBitmapsAndOverlaps) {
    sdl::SurfacePtr target;
    std::unique_ptr<DamageCanvas> owned;
    if (GetParam() == SDL_PIXELFORMAT_UNKNOWN) {
        owned = std::make_unique<DamageCanvas>(kW, kH, FontPaths{});
    } else {
        target.reset(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, GetParam()));
        ASSERT_TRUE(target);
        owned = std::make_unique<DamageCanvas>(target.get(), FontPaths{});
    }
    DamageCanvas& canvas = *owned;
    HeadlessRenderer full(kW, kH, FontPaths{});
    const SpriteRef bitmap = TestBitmap();
    DisplayList l = Board();
    l.commands.push_back(Box(100, 500, 93.3f, 71.7f, Color{1, 1, 1, 1}, bitmap));
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        // A brick sliding over the bitmap, a counting label overflowing its box, a fading panel.
        l.commands[3] = Box(30 + 7.3f * frame, 480 + 2.1f * frame, 50, 50, Color{0.2f, 0.8f, 0.4f, 0.7f});
        l.commands[5].text = "SCORE " + std::to_string(frame * 12345);
        l.commands[5].corners = Box(200, 800, 100, 60, Color{}).corners;
        if (frame == 20) l.commands.push_back(Box(60, 420, 300, 200, Color{0, 0, 0, 0.3f}));
        if (frame > 20) l.commands.back().color.a = 0.3f + 0.02f * (frame - 20);
        canvas.Draw(l);
        if (frame > 0) {
            EXPECT_LT(canvas.lastPixels(), std::int64_t{kW} * kH / 4);
        }
        std::string where;
        ASSERT_TRUE(testing_support::SamePicture(canvas.Image(), full.Render(l), &where)) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(DamageCanvas, CanvasTarget,
                         ::testing::Values(SDL_PIXELFORMAT_UNKNOWN, SDL_PIXELFORMAT_XRGB8888,
                                           SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGBA32));

namespace {

// The real scene without a window, drawn both ways after every frame.
class SceneDamage : public ::testing::Test {
  protected:
    void SetUp() override { session = testing_support::StartSession(dir.path(), 11); }
    void TearDown() override { session.reset(); }
    game::GameSelector* Selector() {
        Object* o = session->engine().Find("GameSelector");
        return o ? o->GetComponent<game::GameSelector>() : nullptr;
    }
    void Tap(Vec2 p) {
        session->engine().PushPointer({PointerInput::Phase::Down, p, 0});
        session->engine().PushPointer({PointerInput::Phase::Up, p, 0});
    }
    void TapCell(game::Cell c) {
        auto p = Selector()->CurrentGame()->CellScreenPosition(c);
        ASSERT_TRUE(p.has_value());
        Tap(*p);
    }
    // Steps `frames` frames, comparing the two pictures after each; stops at the first
    // difference.
    void Frames(int frames) {
        for (int i = 0; i < frames && !HasFatalFailure(); ++i) {
            session->engine().Step(1.f / 60);
            const DisplayList list = session->engine().Draw();
            canvas.Draw(list);
            if (!canvas.lastDamage().full && !canvas.lastDamage().None()) ++partialFrames;
            std::string where;
            ASSERT_TRUE(testing_support::SamePicture(canvas.Image(), full.Render(list), &where))
                << "frame " << i << " of game " << Selector()->CurrentGameIndex() << ": " << where;
        }
    }
    std::vector<int> Field() { return Selector()->CurrentGame()->FieldNumbers(); }
    game::Cell CellOf(int index) {
        return {index / Selector()->CurrentGame()->BoardSize().y,
                index % Selector()->CurrentGame()->BoardSize().y};
    }

    // Moves a brick to the farthest empty cell (the path games).
    void MoveTurn() {
        const auto f = Field();
        int brick = -1, empty = -1;
        for (int i = 0; i < static_cast<int>(f.size()); ++i) {
            if (f[static_cast<std::size_t>(i)] > 0 && brick < 0) brick = i;
            if (f[static_cast<std::size_t>(i)] == 0) empty = i;
        }
        ASSERT_GE(brick, 0);
        ASSERT_GE(empty, 0);
        TapCell(CellOf(brick));
        Frames(20);
        TapCell(CellOf(empty));
        Frames(150);
        EXPECT_NE(Field(), f) << "the turn changed the board";
    }
    // Taps bricks until one is part of a group (the group-tap game).
    void GroupTurn() {
        const auto f = Field();
        for (int i = 0; i < static_cast<int>(f.size()) && Field() == f; ++i) {
            if (f[static_cast<std::size_t>(i)] <= 0) continue;
            TapCell(CellOf(i));
            Frames(2);
        }
        Frames(150);
        EXPECT_NE(Field(), f) << "the turn changed the board";
    }

    // Steers the falling brick one column and drops it (the falling-bricks game).
    void FallTurn() {
        const auto f = Field();
        session->engine().PushKey(Key::Left);
        Frames(10);
        session->engine().PushKey(Key::Down);
        Frames(150);
        EXPECT_NE(Field(), f) << "the drop changed the board";
    }
    // Drags the first slot's figure onto the first cell where it lands (the figure game).
    void FigureTurn() {
        auto* g = dynamic_cast<game::GameController1010*>(Selector()->CurrentGame());
        ASSERT_NE(g, nullptr);
        const auto f = Field();
        const game::Cell size = g->BoardSize();
        for (int x = 0; x < size.x && Field() == f && !HasFatalFailure(); x += 3)
            for (int y = 0; y < size.y && Field() == f && !HasFatalFailure(); y += 3) {
                game::FigureController* slot = g->Slot(0);
                ASSERT_NE(slot, nullptr);
                if (slot->bricks.empty()) return;
                session->engine().PushPointer({PointerInput::Phase::Down, g->PressPoint(*slot), 0});
                Frames(12);  // grows to board scale
                const Vec2 at = g->ReleasePoint(*slot, {x, y});
                session->engine().PushPointer({PointerInput::Phase::Move, at, 0});
                Frames(2);
                session->engine().PushPointer({PointerInput::Phase::Up, at, 0});
                Frames(30);
            }
        EXPECT_NE(Field(), f) << "the figure was placed";
    }

    testing_support::TempDir dir;
    std::unique_ptr<app::Session> session;
    DamageCanvas canvas{540, 960};
    HeadlessRenderer full{540, 960};
    int partialFrames = 0;
};

}  // namespace

TEST_F(SceneDamage, ClosingTheHelpRedrawsExactlyWhatItCovered) {
    Frames(5);
    Tap(session->engine().Find("helpButton")->rect().worldCenter());
    Frames(30);
    ASSERT_NE(session->engine().Find("howToPlay"), nullptr);
    const DisplayList open = canvas.last();
    const std::vector<PixelBox> openBoxes = canvas.lastBoxes();
    Tap(session->engine().Find("howToPlayClose")->rect().worldCenter());
    Frames(1);
    ASSERT_EQ(session->engine().Find("howToPlay"), nullptr);
    // The frame only took the help away: what is left is what was under it, unchanged.
    const DisplayList& closed = canvas.last();
    ASSERT_LT(closed.commands.size(), open.commands.size());
    for (std::size_t i = 0; i < closed.commands.size(); ++i)
        ASSERT_TRUE(SameDrawing(closed.commands[i], open.commands[i])) << "command " << i << " changed";
    std::vector<PixelBox> removed(openBoxes.begin() + static_cast<std::ptrdiff_t>(closed.commands.size()),
                                  openBoxes.end());
    ASSERT_FALSE(canvas.lastDamage().full);
    EXPECT_EQ(Mask(canvas.lastDamage().boxes), Mask(removed));
}

TEST_F(SceneDamage, ATurnOfEachGameDrawsTheSameByDamageAsInFull) {
    Frames(5);
    ASSERT_EQ(Selector()->CurrentGame()->object().name(), "path");
    MoveTurn();
    for (const char* name : {"tap", "falling", "figures", "hex"}) {
        SCOPED_TRACE(name);
        Tap(session->engine().Find("next")->rect().worldCenter());
        Frames(60);
        ASSERT_EQ(Selector()->CurrentGame()->object().name(), name);
        session->engine().PushKey(Key::A);  // unlock it
        Frames(30);
        ASSERT_TRUE(Selector()->isGameAvailable);
        const std::string game = name;
        if (game == "tap")
            GroupTurn();
        else if (game == "falling")
            FallTurn();
        else if (game == "figures")
            FigureTurn();
        else
            MoveTurn();
    }
    EXPECT_GT(partialFrames, 100) << "most frames were drawn from their damage, not whole";
}

// Labels popping (0.6 -> 1.15 -> 1, as bricks land and merge) pass through more sizes than
// the renderer keeps fonts open for; at rest they are exactly what a fresh renderer draws.
TEST(DamageCanvas, PoppingLabelsEndExactlyAsAFreshPictureOfTheRest) {
    DamageCanvas canvas(kW, kH, FontPaths{});
    auto frameAt = [](float scale) {
        DisplayList l;
        l.clear = Color::Rgb(0x1d2533);
        const char* texts[] = {"2", "128", "4096", "SCORE 512"};
        for (int i = 0; i < 4; ++i) {
            const float cx = 70.f + 130 * i, cy = 500, half = 40 * scale;
            l.commands.push_back(Box(cx - half, cy - half, 2 * half, 2 * half, Color::Rgb(0xe8a25a)));
            DrawCommand t = Label(cx - half, cy - half, 2 * half, 2 * half, texts[i], 22);
            t.textScale = scale;
            t.bold = i % 2 == 0;
            l.commands.push_back(std::move(t));
        }
        return l;
    };
    for (int f = 0; f <= 24; ++f) {
        const float t = f / 24.f;
        canvas.Draw(frameAt(t < 0.5f ? 0.6f + 1.1f * t : 1.15f - 0.3f * (t - 0.5f)));
    }
    const DisplayList rest = frameAt(1);
    canvas.Draw(rest);
    HeadlessRenderer fresh(kW, kH, FontPaths{});
    std::string where;
    EXPECT_TRUE(testing_support::SamePicture(canvas.Image(), fresh.Render(rest), &where)) << where;
}
