#pragma once
// The program's own window loop in a test: a real SDL window on the offscreen video driver
// (no display needed), software drawing, the real scene, and input injected into SDL's
// event queue, so what the test sees is what a player's window would show.
//
//     testing_support::RealWindow w(options);
//     if (!w.ok()) GTEST_SKIP() << w.why();
//     ASSERT_TRUE(w.RunUntilIdle());        // start-up, until the loop would sleep
//     w.Click("restartButton");             // or w.Key(SDLK_a), w.Click(Vec2{...})
//     ASSERT_TRUE(w.RunUntilIdle());
//     EXPECT_TRUE(SamePicture(w.Screen(), w.Expected()));
//
// A game that moves on its own (a falling brick) runs with RunFor(seconds), which waits as
// the loop decides in real time; loop().turns() and loop().steps() count its wake-ups and
// frames. A drag is Press, Move and Release with turns of the loop between them.
#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/App.hpp"
#include "app/WindowLoop.hpp"
#include "engine/raster/HeadlessRenderer.hpp"
#include "engine/sdl/SdlWindow.hpp"
#include "support/TempDir.hpp"

namespace testing_support {

class RealWindow {
  public:
    // Whether the run starts past the first-start tutorial (most tests) or shows it.
    enum class FirstStart { SkipTutorial, ShowTutorial };

    // `options.dataDir` defaults to a fresh temporary folder.
    explicit RealWindow(app::Options options = {}, int width = 540, int height = 960);
    // `videoDriver`: SDL's, "x11" for a test that needs a real X server and window manager.
    RealWindow(app::Options options, FirstStart firstStart, int width = 540, int height = 960,
               const char* videoDriver = "offscreen");
    ~RealWindow();
    RealWindow(const RealWindow&) = delete;
    RealWindow& operator=(const RealWindow&) = delete;

    // False (and why() says why) when no window could be opened; tests skip then.
    bool ok() const { return loop_ != nullptr; }
    const std::string& why() const { return why_; }

    app::Session& session() { return *session_; }
    engine::Engine& engine() { return session_->engine(); }
    engine::SdlWindow& window() { return *window_; }
    app::WindowLoop& loop() { return *loop_; }
    const std::string& dataDir() const { return dataDir_; }

    // Press and release at a logical point (y up), at an object's centre (false when no
    // live object has the name), or a key.
    void Click(engine::Vec2 logical);
    bool Click(std::string_view objectName);
    void Key(SDL_Keycode key);
    // The left mouse button held down, moved while held and let go, at logical points.
    void Press(engine::Vec2 logical);
    void Move(engine::Vec2 logical);
    void Release(engine::Vec2 logical);

    // Turns of the loop until it would sleep with no timeout; false if still busy after
    // `maxTurns`.
    bool RunUntilIdle(long maxTurns = 3000);
    // Turns for `seconds` on the loop's clock, waiting as the loop decides; returns early
    // (false) when the loop would sleep with no timeout.
    bool RunFor(double seconds);

    // What the window shows, and the headless picture of the same state.
    engine::RgbaImage Screen() { return window_->Capture(); }
    engine::RgbaImage Expected();

  private:
    void PushButton(Uint32 type, engine::Vec2 logical);
    struct SavedEnv {
        std::string name;
        std::optional<std::string> value;
    };
    std::vector<SavedEnv> env_;
    std::optional<TempDir> temp_;
    std::string dataDir_;
    std::string why_;
    std::unique_ptr<engine::SdlWindow> window_;
    std::unique_ptr<app::Session> session_;
    std::unique_ptr<app::SdlLoopScreen> screen_;
    std::unique_ptr<app::WindowLoop> loop_;
    std::unique_ptr<engine::HeadlessRenderer> headless_;
};

// Pixel-for-pixel equality; on a difference `where` names the first one.
bool SamePicture(const engine::RgbaImage& a, const engine::RgbaImage& b, std::string* where = nullptr);

}  // namespace testing_support
