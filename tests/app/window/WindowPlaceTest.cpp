// The window as the desktop sees it: F11, the place and size kept for the next start and
// clamped to today's screen, the names the menu entry uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/AppIcon.hpp"
#include "app/WindowPlace.hpp"
#include "engine/ScreenFit.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "engine/raster/BackendError.hpp"
#include "support/Desktop.hpp"
#include "support/RealWindow.hpp"
#include "support/TempDir.hpp"

using Placement = engine::SdlWindow::Placement;
using Area = engine::SdlWindow::Area;

namespace {

// SDL's offscreen driver for the tests below, the caller's driver back afterwards.
class Offscreen {
  public:
    Offscreen() {
        if (const char* v = std::getenv("SDL_VIDEODRIVER")) old_ = v;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    ~Offscreen() {
        if (old_)
            setenv("SDL_VIDEODRIVER", old_->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

  private:
    std::optional<std::string> old_;
};

// One start of the game's window on the store in `dir`, as RunWindow opens it.
std::unique_ptr<engine::SdlWindow> Start(const std::filesystem::path& dir, std::string& why) {
    try {
        return std::make_unique<engine::SdlWindow>(app::WindowOptions(*engine::OpenPrefStore(dir)));
    } catch (const engine::BackendError& e) {
        why = e.what();
        return nullptr;
    }
}

// ...and its end: where it was goes into the store.
void End(std::unique_ptr<engine::SdlWindow> window, const std::filesystem::path& dir) {
    app::KeepPlacement(*engine::OpenPrefStore(dir), window->WindowedPlacement());
}

Placement Now(engine::SdlWindow& w) {
    Placement p;
    SDL_GetWindowPosition(w.window(), &p.x, &p.y);
    SDL_GetWindowSize(w.window(), &p.width, &p.height);
    return p;
}

SDL_Rect Usable() {
    SDL_Rect r{};
    SDL_GetDisplayUsableBounds(0, &r);
    return r;
}

void ExpectWhollyInside(const Placement& p, const SDL_Rect& area) {
    EXPECT_GE(p.x, area.x);
    EXPECT_GE(p.y, area.y);
    EXPECT_LE(p.x + p.width, area.x + area.w);
    EXPECT_LE(p.y + p.height, area.y + area.h);
}

}  // namespace

TEST(WindowPlace, FitKeepsAWindowWholeOnTheScreenItsCentreIsOn) {
    // Two screens side by side; 40 points of title bar.
    const std::vector<Area> screens{{0, 0, 1024, 768}, {1024, 0, 1920, 1080}};
    struct Case {
        const char* what;
        Placement wanted, expected;
    } cases[] = {
        {"fits: unchanged", {100, 100, 400, 600}, {100, 100, 400, 600}},
        {"taller than the screen: shrunk to leave the title bar room", {10, 0, 400, 5000}, {10, 0, 400, 728}},
        {"wider and taller: the whole screen", {0, 0, 2000, 1500}, {0, 0, 1024, 728}},
        {"hanging off the right: moved in", {800, 100, 400, 600}, {624, 100, 400, 600}},
        {"on the second screen: moved up for its title bar", {1500, 100, 540, 960}, {1500, 80, 540, 960}},
        {"centre on the second screen: fitted to that one", {0, 0, 3000, 2000}, {1024, 0, 1920, 1040}},
        {"on a screen that is gone: onto the first", {5000, 5000, 400, 600}, {624, 128, 400, 600}},
        {"extreme stored values: no overflow", {INT_MIN, INT_MAX, INT_MAX, INT_MAX}, {0, 0, 1024, 728}},
        {"smaller than the minimum: grown to it", {50, 50, 10, 10}, {50, 50, 270, 540}},
        {"past 8192 a side: held there", {0, 0, 16000, 16000}, {0, 0, 8192, 8192}},
    };
    const std::vector<Area> huge{{0, 0, 20000, 20000}};
    for (const Case& c : cases) {
        const Placement got = engine::SdlWindow::Fit(c.wanted, c.wanted.width == 16000 ? huge : screens, 40);
        EXPECT_EQ(got, c.expected) << c.what << ": got " << got.x << "," << got.y << " " << got.width << "x"
                                   << got.height;
    }
}

// Under a window manager with title bars, as a player's desktop has: ten starts in a row open
// where the first did, not a title bar lower each time.
TEST(WindowPlace, UnderAWindowManagerTenStartsOpenAtOnePlace) {
    testing_support::Desktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.why();
    testing_support::TempDir dir;
    std::vector<Placement> seen;
    for (int start = 0; start < 10; ++start) {
        std::string why;
        auto window = Start(dir.path(), why);
        ASSERT_TRUE(window) << why;
        SDL_ShowWindow(window->window());
        // Mapped and framed: the window manager has told its borders.
        int top = 0, left = 0, bottom = 0, right = 0;
        for (int i = 0; i < 200; ++i) {
            window->Poll();
            if (SDL_GetWindowBordersSize(window->window(), &top, &left, &bottom, &right) == 0 && top > 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GT(top, 0) << "openbox gives the window a title bar";
        window->Poll();
        seen.push_back(Now(*window));
        End(std::move(window), dir.path());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    for (const Placement& p : seen)
        EXPECT_EQ(p, seen.front()) << "at " << p.x << "," << p.y << " " << p.width << "x" << p.height
                                   << " not " << seen.front().x << "," << seen.front().y;
    ExpectWhollyInside(seen.back(), [] {
        SDL_Init(SDL_INIT_VIDEO);
        SDL_Rect r = Usable();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return r;
    }());
}

// At the smallest window the window manager allows, in every shape, the scene is drawn at
// half its size or more, so its smallest text (16 units) keeps 8 pixels.
TEST(WindowPlace, TheSmallestWindowOfAnyShapeKeepsHalfTheScenesSize) {
    float smallest = 1;
    for (int w = engine::SdlWindow::kMinWidth; w <= 3000; w += 7)
        for (int h = engine::SdlWindow::kMinHeight; h <= 3000; h += 11) {
            const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
            smallest =
                std::min(smallest, engine::ScreenFit::For(fw, fh, engine::LogicalScreenFor(fw, fh)).scale);
        }
    EXPECT_GE(smallest, 0.5f);
}

TEST(WindowPlace, F11GoesFullscreenAndBackToTheSameWindow) {
    testing_support::RealWindow w({}, 405, 720);
    if (!w.ok()) GTEST_SKIP() << w.why();
    ASSERT_TRUE(w.RunUntilIdle());
    const Placement before = Now(w.window());
    w.Key(SDLK_F11);
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_TRUE(w.window().fullscreen());
    const SDL_Rect screen = [] {
        SDL_Rect r{};
        SDL_GetDisplayBounds(0, &r);
        return r;
    }();
    const Placement full = Now(w.window());
    EXPECT_EQ(full.width, screen.w);
    EXPECT_EQ(full.height, screen.h);
    // The kept placement is the window's, not the full screen's.
    EXPECT_EQ(w.window().WindowedPlacement(), before);
    w.Key(SDLK_F11);
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_FALSE(w.window().fullscreen());
    EXPECT_EQ(Now(w.window()), before);
    // The picture follows the size on screen.
    EXPECT_TRUE(testing_support::SamePicture(w.Screen(), w.Expected()));
}

TEST(WindowPlace, AMovedAndResizedWindowComesBackThereAtTheNextStart) {
    Offscreen offscreen;
    testing_support::TempDir dir;
    std::string why;
    auto first = Start(dir.path(), why);
    if (!first) GTEST_SKIP() << why;
    // The first start fits the portrait window to the screen's usable height.
    const SDL_Rect usable = Usable();
    const Placement fresh = Now(*first);
    EXPECT_LE(fresh.height, usable.h);
    EXPECT_NEAR(static_cast<double>(fresh.width) / fresh.height, 540.0 / 960.0, 0.01);
    ExpectWhollyInside(fresh, usable);

    SDL_SetWindowSize(first->window(), 300, 600);
    SDL_SetWindowPosition(first->window(), 120, 90);
    first->Poll();
    End(std::move(first), dir.path());

    auto second = Start(dir.path(), why);
    ASSERT_TRUE(second) << why;
    EXPECT_EQ(Now(*second), (Placement{120, 90, 300, 600}));
    // Fullscreen at the end keeps the window's own place for the start after.
    second->ToggleFullscreen();
    second->Poll();
    End(std::move(second), dir.path());
    auto third = Start(dir.path(), why);
    ASSERT_TRUE(third) << why;
    EXPECT_EQ(Now(*third), (Placement{120, 90, 300, 600}));
    EXPECT_FALSE(third->fullscreen());
}

TEST(WindowPlace, AStoredSizeLargerThanTheScreenIsClamped) {
    Offscreen offscreen;
    testing_support::TempDir dir;
    app::KeepPlacement(*engine::OpenPrefStore(dir.path()), {-4000, 9000, 20000, 15000});
    std::string why;
    auto window = Start(dir.path(), why);
    if (!window) GTEST_SKIP() << why;
    const SDL_Rect usable = Usable();
    const Placement p = Now(*window);
    ExpectWhollyInside(p, usable);
    EXPECT_EQ(p.width, usable.w);
    EXPECT_GT(p.height, usable.h / 2);
}

TEST(WindowPlace, AStoreWithoutAUsablePlacementOpensTheDefaultWindow) {
    testing_support::TempDir dir;
    auto store = engine::OpenPrefStore(dir.path());
    EXPECT_FALSE(app::KeptPlacement(*store));
    store->SetInt("window.x", 10);
    store->SetInt("window.y", 10);
    store->SetInt("window.width", 400);
    EXPECT_FALSE(app::KeptPlacement(*store)) << "a missing height";
    store->SetInt("window.height", 0);
    EXPECT_FALSE(app::KeptPlacement(*store)) << "no size";
    store->SetString("window.height", "600");
    EXPECT_FALSE(app::KeptPlacement(*store)) << "a height of another kind";
    store->SetInt("window.height", 600);
    EXPECT_EQ(app::KeptPlacement(*store), (Placement{10, 10, 400, 600}));
}

TEST(WindowPlace, TheWindowIsNamedAsItsMenuEntry) {
    Offscreen offscreen;
    testing_support::TempDir dir;
    std::string why;
    auto window = Start(dir.path(), why);
    if (!window) GTEST_SKIP() << why;
    // SDL names the window from these as it makes it.
    EXPECT_STREQ(SDL_getenv("SDL_VIDEO_X11_WMCLASS"), app::kWindowClass);
    EXPECT_STREQ(SDL_getenv("SDL_VIDEO_WAYLAND_WMCLASS"), app::kAppId);
    // The built menu entry is the app id's and names the same class and icon (its Exec is
    // filled in when it is installed).
    std::ifstream desktop(std::string(NUMBRICK_BINARY_DIR) + "/dist/" + app::kAppId + ".desktop.in");
    ASSERT_TRUE(desktop) << "the menu entry was not built";
    std::string line, wmClass, icon;
    while (std::getline(desktop, line)) {
        if (line.starts_with("StartupWMClass=")) wmClass = line.substr(15);
        if (line.starts_with("Icon=")) icon = line.substr(5);
    }
    EXPECT_EQ(wmClass, app::kWindowClass);
    EXPECT_EQ(icon, app::kAppId);
}
