#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/DisplayList.hpp"
#include "engine/Engine.hpp"
#include "engine/sdl/SdlEvents.hpp"

namespace engine {
class SdlWindow;
}

namespace app {

// What the loop needs from a window: a clock, the events, and a screen to show frames on.
class LoopScreen {
  public:
    virtual ~LoopScreen() = default;
    // Seconds on a steady clock.
    virtual double Now() = 0;
    // Waits until an event arrives or the clock reaches `deadline` (none: no timeout) and
    // returns what arrived. A deadline already passed only takes what is pending.
    virtual engine::WindowEvents Wait(std::optional<double> deadline) = 0;
    // Shows the list; false when nothing on screen changed.
    virtual bool Present(engine::DisplayList list) = 0;
    // True when events already wait, so a wait would return at once.
    virtual bool HasEvents() = 0;
    // The logical screen for the window's present shape.
    virtual engine::Vec2 LogicalSize() { return {engine::kScreenWidth, engine::kScreenHeight}; }
};

// The real window as a LoopScreen.
class SdlLoopScreen : public LoopScreen {
  public:
    explicit SdlLoopScreen(engine::SdlWindow& window) : window_(window) {}
    double Now() override;
    engine::WindowEvents Wait(std::optional<double> deadline) override;
    bool Present(engine::DisplayList list) override;
    bool HasEvents() override;
    engine::Vec2 LogicalSize() override;

  private:
    engine::SdlWindow& window_;
};

// The window's main loop. It steps the engine in fixed 1/60 s frames and draws after each,
// and sleeps whenever the engine has no work for the next frame (what animates every frame
// asks for frames; what changes in steps says when the next is due): then it waits with no
// timeout, or, when a timer or routine waits, until that is due, and steps the frames that
// passed in one go (so game time runs the same as when every frame is stepped).
//
// Tests drive the real loop step by step:
//     WindowLoop loop(engine, screen);
//     ... push input into SDL's queue ...
//     while (loop.RunOnce(WindowLoop::Until::Idle) == WindowLoop::Result::Ran) {}
//     ... compare the window with the expected picture ...
class WindowLoop {
  public:
    static constexpr double kFrame = 1.0 / 60;

    WindowLoop(engine::Engine& engine, LoopScreen& screen) : engine_(engine), screen_(screen) {}

    enum class Until { Quit, Idle };
    enum class Result { Ran, Idle, Quit };
    // One turn: wait as the last frame allows, take the input, step, draw. With Until::Idle
    // it returns Idle instead of waiting with no timeout for input that is not there yet.
    Result RunOnce(Until until = Until::Quit);
    // Turns until the window is closed or the game quits.
    void Run();

    // Called once, after the first frame is on screen (start what may wait: sound).
    std::function<void()> onFirstFrame;
    // Called after each turn.
    std::function<void()> onTurn;
    // Called when a turn has given the engine the window's shape, before its first frame.
    std::function<void()> onScreenSize;
    // Called with a turn's input just before it goes into the frame it is stepped with.
    std::function<void(const engine::WindowEvents&)> onInput;

    // What the next turn will wait for: none = no timeout.
    struct Plan {
        bool wait = true;  // false: the next frame is due now or soon (no sleeping past it)
        std::optional<double> deadline;
        long dueFrames = 0;  // frames to catch up when waking at a timer's deadline
    };
    Plan NextPlan() const;

    long turns() const { return turns_; }
    long steps() const { return steps_; }
    long framesDrawn() const { return drawn_; }
    bool lastFrameChanged() const { return changed_; }
    // Minimised: game time stands still and the loop waits for the window to come back.
    bool hidden() const { return hidden_; }

  private:
    engine::Engine& engine_;
    LoopScreen& screen_;
    bool first_ = true;
    bool changed_ = true;
    bool hidden_ = false;
    double nextFrame_ = 0;
    double lastStep_ = 0;
    long turns_ = 0, steps_ = 0, drawn_ = 0;
};

}  // namespace app
