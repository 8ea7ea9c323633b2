#pragma once
#include <exception>
#include <utility>

#include "engine/Coroutine.hpp"

namespace engine {

// A timed routine: a coroutine owned by an object. Started with Component::StartRoutine,
// its first segment runs inside the starting call; later segments run in the frame's
// routine phase. When its owner is destroyed it ends silently, never resuming again.
class Routine {
  public:
    struct promise_type {
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, {}); }

  private:
    Handle handle_;
};

namespace detail {
void WaitNextFrame(coro::coroutine_handle<> h);
void WaitSeconds(coro::coroutine_handle<> h, double seconds, bool unscaled);
}  // namespace detail

// Resume in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> h) const { detail::WaitNextFrame(h); }
    void await_resume() const noexcept {}
};

// Resume once this many seconds of game time have passed (frozen at time scale 0).
struct Seconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> h) const { detail::WaitSeconds(h, seconds, false); }
    void await_resume() const noexcept {}
};

// Resume once this many seconds of real time have passed, whatever the time scale.
struct RealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> h) const { detail::WaitSeconds(h, seconds, true); }
    void await_resume() const noexcept {}
};

}  // namespace engine
