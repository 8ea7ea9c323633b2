#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/Log.hpp"
#include "engine/Platform.hpp"
#include "engine/raster/BackendError.hpp"
#include "engine/sdl/SdlWindow.hpp"
#include "support/DrawHelpers.hpp"

using namespace engine;

namespace {

// Sets environment variables for one test and puts the old values back.
class Env {
  public:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Env() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SdlWindow, WithoutADisplayStartingFailsWithOneLineNamingIt) {
    struct Case {
        const char* display;  // DISPLAY, with no server behind it
        const char* says;
    };
    for (const Case c : {Case{nullptr, "DISPLAY and WAYLAND_DISPLAY are not set"},
                         Case{":55", "cannot connect to DISPLAY=:55"}}) {
        SCOPED_TRACE(c.display ? c.display : "unset");
        if (c.display && std::filesystem::exists("/tmp/.X11-unix/X55"))
            GTEST_SKIP() << "a server runs on :55";
        Env env;
        env.Set("DISPLAY", c.display);
        env.Set("WAYLAND_DISPLAY", nullptr);
        env.Set("SDL_VIDEODRIVER", nullptr);
        try {
            SdlWindow window;
            GTEST_SKIP() << "this machine opened a window without a display (" << SDL_GetCurrentVideoDriver()
                         << ")";
        } catch (const BackendError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("window: no display", 0), 0u) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos);
        }
    }
}

// The offscreen video driver, asked for by name, gives a real window without a display.
class OffscreenWindow : public testing::Test {
  protected:
    void SetUp() override {
        env.Set("SDL_VIDEODRIVER", "offscreen");
        // SDL's own software renderer: GL drivers keep allocations the leak checker reports.
        env.Set("SDL_RENDER_DRIVER", "software");
        env.Set("SDL_FRAMEBUFFER_ACCELERATION", "0");
        SdlWindow::Options options;
        options.width = 800;
        options.height = 960;
        options.vsync = false;
        options.fonts = FontPaths{};
        try {
            window.emplace(options);
        } catch (const BackendError& e) {
            GTEST_SKIP() << e.what();
        }
        Platform::ClearQuit();
    }
    void TearDown() override { Platform::ClearQuit(); }
    Env env;
    std::optional<SdlWindow> window;
};

TEST_F(OffscreenWindow, PresentsTheListLetterboxed) {
    DisplayList list;
    list.clear = Color{0, 0, 1, 1};
    list.commands.push_back(backend_test::Box(0, 0, 540, 100, Color{1, 0, 0, 1}));
    window->Present(list);
    const RgbaImage shot = window->Capture();
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 960);
    EXPECT_TRUE(backend_test::Near(shot.At(400, 910), 255, 0, 0)) << "bottom strip";
    EXPECT_TRUE(backend_test::Near(shot.At(400, 400), 0, 0, 255)) << "clear colour";
    EXPECT_TRUE(backend_test::Near(shot.At(50, 910), 0, 0, 255)) << "left bar, in the clear colour";
}

// Both renderers: hidden until the first picture, which shows it; a frame like the last
// changes nothing; a changed one shows, drawing only what changed.
TEST(OffscreenRenderers, ShowOnTheFirstPictureAndPresentOnlyChanges) {
    Env env;
    env.Set("SDL_VIDEODRIVER", "offscreen");
    env.Set("SDL_RENDER_DRIVER", "software");  // the leak checker and GL drivers disagree
    for (auto renderer : {SdlWindow::Options::Renderer::Software, SdlWindow::Options::Renderer::Gpu}) {
        SCOPED_TRACE(renderer == SdlWindow::Options::Renderer::Gpu ? "gpu" : "software");
        SdlWindow::Options options;
        options.width = 540;
        options.height = 960;
        options.vsync = false;
        options.renderer = renderer;
        options.fonts = FontPaths{};
        std::optional<SdlWindow> window;
        try {
            window.emplace(options);
        } catch (const BackendError& e) {
            GTEST_SKIP() << e.what();
        }
        EXPECT_EQ(window->software(), renderer == SdlWindow::Options::Renderer::Software);
        EXPECT_FALSE(window->shown());
        EXPECT_FALSE(SDL_GetWindowFlags(window->window()) & SDL_WINDOW_SHOWN);
        DisplayList list;
        list.clear = Color{0, 0, 1, 1};
        list.commands.push_back(backend_test::Box(0, 0, 540, 100, Color{1, 0, 0, 1}));
        EXPECT_TRUE(window->Present(list));
        EXPECT_TRUE(window->shown());
        EXPECT_TRUE(SDL_GetWindowFlags(window->window()) & SDL_WINDOW_SHOWN);
        EXPECT_FALSE(window->Present(list)) << "nothing changed";
        EXPECT_EQ(window->lastPresentPixels(), 0);
        list.commands.push_back(backend_test::Box(100, 500, 50, 50, Color{0, 1, 0, 1}));
        EXPECT_TRUE(window->Present(list));
        EXPECT_LT(window->lastPresentPixels(), 60 * 60) << "only the new box is drawn";
        const RgbaImage shot = window->Capture();
        EXPECT_TRUE(backend_test::Near(shot.At(125, 960 - 525), 0, 255, 0)) << "the new box";
        EXPECT_TRUE(backend_test::Near(shot.At(270, 910), 255, 0, 0)) << "the strip, kept";
        EXPECT_TRUE(backend_test::Near(shot.At(270, 400), 0, 0, 255)) << "the clear colour";
    }
}

TEST_F(OffscreenWindow, MouseEventsArriveInLogicalCoordinatesAndCloseQuits) {
    // The 800 x 960 window gets a logical screen of its own shape, 800 x 960: no bars, y up.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 130;
    e.button.y = 960;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.x = 400;
    e.button.y = 480;
    SDL_PushEvent(&e);
    WindowEvents ev = window->Poll();
    ASSERT_EQ(ev.pointers.size(), 2u);
    EXPECT_EQ(ev.pointers[0].position, (Vec2{130, 0}));
    EXPECT_EQ(ev.pointers[1].position, (Vec2{400, 480}));
    EXPECT_FALSE(Platform::QuitRequested());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    ev = window->Wait(1000);
    EXPECT_TRUE(ev.quit);
    EXPECT_TRUE(Platform::QuitRequested());
}

TEST_F(OffscreenWindow, WaitingWithNothingToDoReturnsEmptyAtTheDeadline) {
    window->Poll();
    const double start = SdlWindow::Now();
    const WindowEvents ev = window->WaitUntil(start + 0.05);
    const double waited = SdlWindow::Now() - start;
    EXPECT_FALSE(ev.Any());
    EXPECT_GE(waited, 0.05);
    EXPECT_LT(waited, 1.0);
}

TEST_F(OffscreenWindow, OpensOnlyWebAndStorePages) {
    Log::Drain();
    Platform::OpenURL("file:///etc/passwd");
    Platform::OpenURL("https://example.org/a b");
    const auto lines = Log::Drain();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "open url: file:///etc/passwd");
    EXPECT_EQ(lines[1], "open url: refused (not a web or store address)");
    EXPECT_EQ(lines[3], "open url: refused (not a web or store address)");
}

}  // namespace
