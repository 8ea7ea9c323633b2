#include "app/WindowLoop.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Platform.hpp"
#include "engine/sdl/SdlWindow.hpp"

namespace app {

double SdlLoopScreen::Now() { return engine::SdlWindow::Now(); }

engine::WindowEvents SdlLoopScreen::Wait(std::optional<double> deadline) {
    if (!deadline) return window_.Wait();
    for (;;) {
        const double left = *deadline - Now();
        if (left <= 0) return window_.Poll();
        // Within a frame, gather everything until the frame is due; a longer sleep (a timer
        // far off) ends at the first input. A timeout that ends a little early (the system
        // timer's grain) sleeps the rest, so the wake-up finds what it woke for due; a
        // millisecond more makes that rare (each look at the queue costs).
        if (left <= WindowLoop::kFrame * 1.5) return window_.WaitUntil(*deadline);
        engine::WindowEvents ev = window_.Wait(static_cast<int>(std::ceil(left * 1000.0)) + 1);
        if (ev.Any() || Now() >= *deadline) return ev;
    }
}

bool SdlLoopScreen::Present(engine::DisplayList list) { return window_.Present(std::move(list)); }

engine::Vec2 SdlLoopScreen::LogicalSize() { return window_.InputFit().logical; }

bool SdlLoopScreen::HasEvents() { return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE; }

WindowLoop::Plan WindowLoop::NextPlan() const {
    Plan p;
    if (first_) {
        p.wait = false;
        p.deadline = screen_.Now();
    } else if (hidden_) {
        // Nothing steps until the window is back.
    } else if (engine_.HasPendingWork()) {
        p.deadline = nextFrame_;
    } else if (auto due = engine_.FramesUntilDue(static_cast<float>(kFrame))) {
        p.dueFrames = *due;
        p.deadline = lastStep_ + static_cast<double>(*due) * kFrame;
    }
    return p;
}

WindowLoop::Result WindowLoop::RunOnce(Until until) {
    if (engine::Platform::QuitRequested()) return Result::Quit;
    const Plan plan = NextPlan();
    if (!plan.deadline && until == Until::Idle && !screen_.HasEvents()) return Result::Idle;
    engine::WindowEvents ev = screen_.Wait(plan.deadline);
    ++turns_;
    const double now = screen_.Now();
    // The next frame is a frame after this one: on pace, or, after a sleep or a slow frame,
    // a frame from now (not at once, which would step game time ahead of the clock).
    nextFrame_ += kFrame;
    if (nextFrame_ < now) nextFrame_ = now + kFrame;
    if (ev.quit || engine::Platform::QuitRequested()) return Result::Quit;

    // Waking at (or before) a timer's deadline: step the frames that passed, the input
    // going into the last of them, as if every frame had been stepped.
    long frames = 1;
    if (plan.dueFrames > 0)
        frames =
            std::clamp(static_cast<long>(std::floor((now - lastStep_) / kFrame + 1e-6)), 1L, plan.dueFrames);
    // A resize or turn takes effect before the frame's input, which the new fit translated.
    engine_.SetScreenSize(screen_.LogicalSize());
    if (onScreenSize) onScreenSize();
    for (long i = 1; i < frames; ++i) {
        engine_.Step(static_cast<float>(kFrame));
        ++steps_;
    }
    // Minimised, game time stands still (after the frames up to now); back, it goes on from
    // the last frame, the time away not caught up.
    if (ev.hidden && *ev.hidden != hidden_) {
        hidden_ = *ev.hidden;
        if (!hidden_) lastStep_ = now;
    }
    if (hidden_ && !first_) return Result::Ran;
    if (onInput) onInput(ev);
    for (auto& p : ev.pointers) engine_.PushPointer(p);
    for (auto k : ev.keysDown) engine_.PushKey(k);
    engine_.Step(static_cast<float>(kFrame));
    ++steps_;
    lastStep_ = now;

    changed_ = screen_.Present(engine_.Draw());
    if (changed_) ++drawn_;
    if (first_) {
        first_ = false;
        if (onFirstFrame) onFirstFrame();
    }
    if (onTurn) onTurn();
    return Result::Ran;
}

void WindowLoop::Run() {
    while (RunOnce(Until::Quit) == Result::Ran) {
    }
}

}  // namespace app
