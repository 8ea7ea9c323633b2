// The accelerated window keeps its picture in a target texture and redraws only what
// changed there: every frame must come out as a full redraw of the same list on the same
// renderer would, whatever the output held before (it is undefined after a present).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/raster/DisplayListRenderer.hpp"
#include "engine/raster/TargetCanvas.hpp"
#include "support/DrawHelpers.hpp"
#include "support/RealWindow.hpp"

using namespace engine;
using backend_test::Box;
using backend_test::Label;
using backend_test::TestBitmap;
using backend_test::Turned;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif
#else
constexpr bool kLeakChecked = false;
#endif

// A hidden window on the offscreen video driver with SDL's software renderer, or with an
// accelerated one (GL through EGL) when the machine has it.
class Output {
  public:
    Output(bool accelerated, int width, int height) {
        const char* old = std::getenv("SDL_VIDEODRIVER");
        if (old) oldDriver_ = old;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why_ = std::string("no offscreen video: ") + SDL_GetError();
            return;
        }
        video_ = true;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | (accelerated ? SDL_WINDOW_OPENGL : 0);
        window_.reset(SDL_CreateWindow("test", 0, 0, width, height, flags));
        if (!window_) {
            why_ = std::string("no window: ") + SDL_GetError();
            return;
        }
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1,
                                           accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE));
        SDL_RendererInfo info{};
        if (!renderer_ || SDL_GetRendererInfo(renderer_.get(), &info) != 0) {
            why_ = std::string("no renderer: ") + SDL_GetError();
            renderer_.reset();
            return;
        }
        if (accelerated == ((info.flags & SDL_RENDERER_SOFTWARE) != 0)) {
            why_ = std::string("got the ") + info.name + " renderer";
            renderer_.reset();
        }
    }
    ~Output() {
        renderer_.reset();
        window_.reset();
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (oldDriver_)
            setenv("SDL_VIDEODRIVER", oldDriver_->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    bool ok() const { return renderer_ != nullptr; }
    const std::string& why() const { return why_; }
    SDL_Renderer* renderer() const { return renderer_.get(); }

    void Resize(int width, int height) {
        SDL_SetWindowSize(window_.get(), width, height);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    std::pair<int, int> Size() const {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
        return {w, h};
    }
    RgbaImage Read() const {
        const auto [w, h] = Size();
        RgbaImage image;
        image.width = w, image.height = h;
        image.rgba.resize(static_cast<std::size_t>(w) * h * 4);
        SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), w * 4);
        return image;
    }
    // What a present leaves behind: pixels no one may count on.
    void Spoil() {
        SDL_RenderPresent(renderer_.get());
        SDL_SetRenderDrawColor(renderer_.get(), 255, 0, 255, 255);
        SDL_RenderClear(renderer_.get());
    }

  private:
    std::optional<std::string> oldDriver_;
    bool video_ = false;
    std::string why_;
    sdl::WindowPtr window_;
    sdl::RendererPtr renderer_;
};

struct Kind {
    const char* name;
    bool accelerated;
};
// GL drivers keep allocations the leak checker reports, so the sanitizer build skips GL.
const Kind kKinds[] = {{"software", false}, {"gl", true}};
bool Skip(const Kind& kind, const Output& out) {
    if (out.ok()) return false;
    if (!kind.accelerated) ADD_FAILURE() << out.why();
    return true;
}

// Frame `n` of a board: a brick sliding over a bitmap, a turning rounded brick, a counting
// label outgrowing its box, a panel fading in from frame 20.
DisplayList Frame(int n, const SpriteRef& bitmap, const SpriteRef& rounded) {
    DisplayList l;
    l.clear = Color{0.1f, 0.1f, 0.2f, 1};
    l.commands.push_back(Box(20, 200, 500, 500, Color{0.3f, 0.3f, 0.3f, 1}));
    l.commands.push_back(Box(100, 500, 93.3f, 71.7f, Color{1, 1, 1, 1}, bitmap));
    l.commands.push_back(Box(30 + 7.3f * n, 480 + 2.1f * n, 50, 50, Color{0.2f, 0.8f, 0.4f, 0.7f}));
    l.commands.push_back(Turned(Box(300, 300, 80, 80, Color{0.9f, 0.5f, 0.1f, 1}, rounded), 4.5f * n));
    l.commands.push_back(Label(200, 800, 100, 60, "SCORE " + std::to_string(n * 12345), 30));
    if (n >= 20) l.commands.push_back(Box(60, 420, 300, 200, Color{0, 0, 0, 0.3f + 0.02f * (n - 20)}));
    return l;
}

SpriteRef Rounded() {
    auto s = std::make_shared<Sprite>();
    s->shape = SpriteShape::RoundedRect;
    s->cornerRadius = 0.2f;
    return s;
}

}  // namespace

TEST(TargetCanvas, FramesDrawnByDamageEqualAFullRedrawAndSurviveAPresent) {
    constexpr int kW = 540, kH = 960;
    const SpriteRef bitmap = TestBitmap(), rounded = Rounded();
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        if (kind.accelerated && kLeakChecked) continue;
        Output out(kind.accelerated, kW, kH);
        if (Skip(kind, out)) continue;
        TargetCanvas canvas(out.renderer(), FontPaths{});
        DisplayListRenderer full(out.renderer(), FontPaths{});
        for (int n = 0; n < 40; ++n) {
            SCOPED_TRACE(n);
            const DisplayList l = Frame(n, bitmap, rounded);
            ASSERT_TRUE(canvas.Draw(l));
            ASSERT_NE(canvas.target(), nullptr);
            if (n == 0)
                EXPECT_EQ(canvas.lastPixels(), std::int64_t{kW} * kH);
            else
                EXPECT_LT(canvas.lastPixels(), std::int64_t{kW} * kH / 4);
            const RgbaImage shown = out.Read();
            out.Spoil();
            EXPECT_FALSE(canvas.Draw(l)) << "nothing changed";
            canvas.Repaint();  // uncovered
            const RgbaImage repainted = out.Read();
            full.Draw(l, kW, kH);
            const RgbaImage expected = out.Read();
            out.Spoil();
            std::string where;
            ASSERT_TRUE(testing_support::SamePicture(shown, expected, &where)) << where;
            ASSERT_TRUE(testing_support::SamePicture(repainted, expected, &where)) << "repainted: " << where;
        }
    }
}

// SDL's software renderer only: an offscreen GL surface keeps the size it was made at.
TEST(TargetCanvas, ANewOutputSizeOrALostTargetIsDrawnWholeAtTheNewSize) {
    const SpriteRef bitmap = TestBitmap(), rounded = Rounded();
    Output out(false, 540, 960);
    ASSERT_TRUE(out.ok()) << out.why();
    TargetCanvas canvas(out.renderer(), FontPaths{});
    DisplayListRenderer full(out.renderer(), FontPaths{});
    const DisplayList l = Frame(7, bitmap, rounded);
    ASSERT_TRUE(canvas.Draw(l));
    struct Step {
        const char* what;
        int width, height;  // 0: the size stays
        bool repaint;       // by Repaint (an expose), else by the next frame
    };
    for (const Step step : {Step{"resized, next frame", 600, 800, false},
                            Step{"resized, exposed", 420, 980, true}, Step{"target lost", 0, 0, true}}) {
        SCOPED_TRACE(step.what);
        if (step.width) out.Resize(step.width, step.height);
        const auto [w, h] = out.Size();
        if (step.width) {
            ASSERT_EQ(w, step.width) << "the driver did not resize";
        } else {
            canvas.Invalidate();
        }
        if (step.repaint)
            canvas.Repaint();
        else
            EXPECT_TRUE(canvas.Draw(l)) << "a new size is a change";
        EXPECT_EQ(canvas.lastPixels(), std::int64_t{w} * h);
        int tw = 0, th = 0;
        ASSERT_NE(canvas.target(), nullptr);
        SDL_QueryTexture(canvas.target(), nullptr, nullptr, &tw, &th);
        EXPECT_EQ(tw, w);
        EXPECT_EQ(th, h);
        const RgbaImage shown = out.Read();
        out.Spoil();
        full.Draw(l, w, h);
        std::string where;
        EXPECT_TRUE(testing_support::SamePicture(shown, out.Read(), &where)) << where;
        out.Spoil();
    }
}
