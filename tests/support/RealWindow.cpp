/*
 * Runs the program's real window loop inside a test. The constructor prepares the environment and
 * the data folder first, because SDL takes its driver name from the environment when video starts
 * and the session takes its folder from the options. Click, Press, Move, Release and Key only
 * queue SDL events, and nothing happens until RunUntilIdle or RunFor turns the loop. Expected
 * draws the engine's present state through a headless renderer, and SamePicture compares two such
 * pictures. The destructor takes the window down and then puts the environment back for the next
 * test in the process.
 */
#include "support/RealWindow.hpp"

#include <cstdlib>
#include <utility>

#include "engine/Platform.hpp"
#include "engine/raster/BackendError.hpp"
#include "support/FirstStart.hpp"
#include "ui/ThemeController.hpp"

namespace testing_support {

RealWindow::RealWindow(app::Options options, int width, int height)
    : RealWindow(std::move(options), FirstStart::SkipTutorial, width, height) {}

// NUMBRICK_TEST_VIDEODRIVER counts only while `videoDriver` is "offscreen"; a test that names
// "x11" gets it whatever the variable says.
RealWindow::RealWindow(app::Options options, FirstStart firstStart, int width, int height,
                       const char* videoDriver) {
    auto set = [this](const char* name, const char* value) {
        const char* old = std::getenv(name);
        // Copied before setenv, which may invalidate the pointer getenv returned. An empty
        // optional records that the variable was not set, so the destructor unsets it instead of
        // leaving an empty value.
        env_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name, value, 1);
    };
    // A soak may ask for a real display (Xvfb) instead of the default offscreen one.
    const char* driver = std::getenv("NUMBRICK_TEST_VIDEODRIVER");
    set("SDL_VIDEODRIVER", driver && std::string(videoDriver) == "offscreen" ? driver : videoDriver);
    if (!options.dataDir) {
        // `temp_` owns the folder as a member, so it is removed only after the destructor body has
        // closed the session that uses it.
        temp_.emplace();
        options.dataDir = temp_->path().string();
    }
    dataDir_ = *options.dataDir;
    // The store is opened and closed again here, before the session exists, so the session finds
    // the flag already written.
    if (firstStart == FirstStart::SkipTutorial) SkipFirstStartTutorial(dataDir_);
    engine::Platform::ClearQuit();
    try {
        engine::SdlWindow::Options wo;
        wo.width = width;
        wo.height = height;
        wo.vsync = false;
        window_ = std::make_unique<engine::SdlWindow>(wo);
    } catch (const engine::BackendError& e) {
        // Returning here leaves `loop_` null, which is what ok() tests. The session is null too,
        // so a test must check ok() before using the accessors. The constructor still completes,
        // so the destructor runs and restores the environment.
        why_ = e.what();
        return;
    }
    SDL_Event e;
    // Drops events that opening the window may have queued, so the loop starts with an empty
    // queue.
    while (SDL_PollEvent(&e)) {
    }
    session_ = std::make_unique<app::Session>(options, false);
    screen_ = std::make_unique<app::SdlLoopScreen>(*window_);
    loop_ = std::make_unique<app::WindowLoop>(session_->engine(), *screen_);
}

RealWindow::~RealWindow() {
    // Explicit resets, in reverse order of use, so the window is gone before the quit state is
    // cleared and the variables change. After an early return most of these are null and the
    // resets do nothing.
    loop_.reset();
    screen_.reset();
    headless_.reset();
    session_.reset();
    window_.reset();
    engine::Platform::ClearQuit();
    // Newest first, so a name set twice would end with its oldest value.
    for (auto it = env_.rbegin(); it != env_.rend(); ++it) {
        if (it->value)
            setenv(it->name.c_str(), it->value->c_str(), 1);
        else
            unsetenv(it->name.c_str());
    }
}

void RealWindow::PushButton(Uint32 type, engine::Vec2 logical) {
    // Logical points have y up; InputFit maps them to window output coordinates, which the casts
    // below cut to whole numbers.
    const engine::Vec2 at = window_->InputFit().ToOutput(logical);
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.windowID = SDL_GetWindowID(window_->window());
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
    SDL_PushEvent(&e);
}

void RealWindow::Click(engine::Vec2 logical) {
    Press(logical);
    Release(logical);
}

void RealWindow::Press(engine::Vec2 logical) { PushButton(SDL_MOUSEBUTTONDOWN, logical); }

void RealWindow::Release(engine::Vec2 logical) { PushButton(SDL_MOUSEBUTTONUP, logical); }

void RealWindow::Move(engine::Vec2 logical) {
    const engine::Vec2 at = window_->InputFit().ToOutput(logical);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    // The left button is reported as held whether or not Press came first, so this is a drag and
    // not a hover.
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.windowID = SDL_GetWindowID(window_->window());
    e.motion.x = static_cast<int>(at.x);
    e.motion.y = static_cast<int>(at.y);
    SDL_PushEvent(&e);
}

bool RealWindow::Click(std::string_view objectName) {
    // False means that nothing was queued; an object hidden through a parent counts as not live.
    engine::Object* o = engine().Find(objectName);
    if (!o || !o->activeInHierarchy()) return false;
    Click(o->rect().worldCenter());
    return true;
}

// Down and up are queued together. Only the key symbol is filled in, so scancode and modifiers
// stay zero.
void RealWindow::Key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.windowID = SDL_GetWindowID(window_->window());
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

bool RealWindow::RunUntilIdle(long maxTurns) {
    for (long i = 0; i < maxTurns; ++i) {
        const auto r = loop_->RunOnce(app::WindowLoop::Until::Idle);
        // Ran means there may be more to do. Idle is the success; another result ends the wait at
        // once with false.
        if (r != app::WindowLoop::Result::Ran) return r == app::WindowLoop::Result::Idle;
    }
    return false;
}

bool RealWindow::RunFor(double seconds) {
    const double end = engine::SdlWindow::Now() + seconds;
    // The clock is read only between turns, so the last turn may end after `end`.
    while (engine::SdlWindow::Now() < end)
        if (loop_->RunOnce(app::WindowLoop::Until::Idle) != app::WindowLoop::Result::Ran) return false;
    return true;
}

engine::RgbaImage RealWindow::Expected() {
    const engine::ScreenFit fit = window_->PixelFit();
    // A turned or resized window draws at its new size.
    if (!headless_ || headless_->width() != static_cast<int>(fit.width) ||
        headless_->height() != static_cast<int>(fit.height)) {
        // The renderer is kept between calls and rebuilt only when the pixel size changes.
        headless_ = std::make_unique<engine::HeadlessRenderer>(static_cast<int>(fit.width),
                                                               static_cast<int>(fit.height));
    }
    return headless_->Render(engine().Draw());
}

bool SamePicture(const engine::RgbaImage& a, const engine::RgbaImage& b, std::string* where) {
    if (a.width != b.width || a.height != b.height) {
        if (where)
            *where = "sizes differ: " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
                     std::to_string(b.width) + "x" + std::to_string(b.height);
        return false;
    }
    // A quick way out for identical buffers, alpha included. Buffers that differ only in alpha go
    // through the loop below and still count as equal.
    if (a.rgba == b.rgba) return true;
    long differ = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const auto p = a.At(x, y), q = b.At(x, y);
            // Only colour: a window surface carries no alpha of its own.
            if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
            // The counter is 0 only at the first difference, so `where` keeps that pixel while
            // later ones just add to the total.
            if (differ++ == 0 && where)
                *where = "first difference at (" + std::to_string(x) + ", " + std::to_string(y) +
                         "): " + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) +
                         " vs " + std::to_string(q.r) + "," + std::to_string(q.g) + "," + std::to_string(q.b);
        }
    if (differ && where) *where += " (" + std::to_string(differ) + " pixels differ)";
    return differ == 0;
}

}  // namespace testing_support
