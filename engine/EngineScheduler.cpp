#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/Audio.hpp"
#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "engine/Time.hpp"

// The frame: its steps in order, routines and their waits, delayed destructions, and what
// tells the window whether the next frame is due.
namespace engine {

void Engine::Step(float dt) {
    stepping_ = true;
    framesRequested_ = false;
    dueScaled_.reset();
    dueUnscaled_.reset();
    stepScale_ = Time::timeScale();
    Time::BeginFrame(dt);

    std::fill(keysDown_.begin(), keysDown_.end(), false);
    while (!keyQueue_.empty()) {
        keysDown_[static_cast<size_t>(keyQueue_.front())] = true;
        keyQueue_.pop_front();
    }
    // Components enabled since the last frame start before this frame's pointers arrive, so
    // a button that just appeared takes a click at once; those the pointers create start below.
    StartPending();
    while (!pointerQueue_.empty()) {
        PointerInput p = pointerQueue_.front();
        pointerQueue_.pop_front();
        ++pointerInputs_;
        DispatchPointer(p, press_);
    }

    StartPending();
    // Those a frame's Updates create wait for the next frame; the copy keeps its storage.
    updating_.assign(updaters_.begin(), updaters_.end());
    for (Component* c : updating_)
        if (!c->noUpdate_ && c->alive() && c->started_ && c->isActiveAndEnabled()) {
            c->Update();
            updatersToDrop_ = updatersToDrop_ || c->noUpdate_;
        }
    updating_.clear();

    RunRoutines();
    EndOfFrame();
    // Writes a busy store could not take wait for a later frame.
    if (Prefs::HasStore()) Prefs::Store().RetryPending();
    Audio::Sink().Tick();
    stepping_ = false;
}

void Engine::StartPending() {
    // Only those never started are looked at (most of a scene started long ago); those a
    // Start creates wait for the next call, as they would in a copy of the whole list.
    // Nor are they when nothing that decides who may start changed since the last look.
    if (unstarted_.empty() || startsSeen_ == Object::activity()) return;
    startsSeen_ = Object::activity();  // what the Starts below change is looked at next time
    starting_.assign(unstarted_.begin(), unstarted_.end());
    bool started = false;
    for (Component* c : starting_)
        if (c->alive() && !c->started_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            started = true;
            c->Start();
        }
    starting_.clear();
    if (started) std::erase_if(unstarted_, [](Component* c) { return c->started_; });
}

void Engine::EndOfFrame() {
    // Delayed destructions run on game time.
    for (size_t i = 0; i < timers_.size(); ++i) timers_[i].remaining -= Time::deltaTime();
    std::vector<Ref<Object>> due;
    std::erase_if(timers_, [&due](Timer& t) {
        if (!t.target) return true;
        if (t.remaining > 1e-6) return false;
        due.push_back(t.target);
        return true;
    });
    for (auto& r : due)
        if (r) Destroy(r.get());

    if (sceneRequested_) {
        sceneRequested_ = false;
        LoadSceneNow(pendingScene_);
    }

    // Routines whose owner died end silently; their frames go before the owners' memory.
    std::erase_if(routines_, [this](std::unique_ptr<RoutineEntry>& e) {
        const bool running = std::find(running_.begin(), running_.end(), e.get()) != running_.end();
        if (running) return false;
        if (e->wait == RoutineEntry::Wait::Done || e->owner.expired()) {
            if (e->handle) e->handle.destroy();
            return true;
        }
        return false;
    });
    // Components die only with their objects, which wait in the graveyard until now.
    if (!graveyard_.empty()) {
        std::erase_if(components_, [](Component* c) { return !c->alive(); });
        std::erase_if(unstarted_, [](Component* c) { return !c->alive(); });
    }
    if (!graveyard_.empty() || updatersToDrop_) {
        std::erase_if(updaters_, [](Component* c) { return !c->alive() || c->noUpdate_; });
        updatersToDrop_ = false;
    }
    graveyard_.clear();
}

// ---------------------------------------------------------------- routines

void Engine::StartRoutine(const Lifetime& owner, Routine r) {
    auto h = r.Release();
    if (!h) return;
    if (!owner.alive()) {
        h.destroy();
        return;
    }
    auto e = std::make_unique<RoutineEntry>();
    e->handle = h;
    e->owner = owner.token();
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    Resume(raw);
}

void Engine::Resume(RoutineEntry* e) {
    e->wait = RoutineEntry::Wait::Running;
    running_.push_back(e);
    e->handle.resume();
    running_.pop_back();
    if (e->handle.done()) e->wait = RoutineEntry::Wait::Done;
}

void Engine::StopRoutines(const Lifetime& owner) {
    auto token = owner.token();
    for (auto& e : routines_) {
        const bool sameOwner = !e->owner.owner_before(token) && !token.owner_before(e->owner);
        if (sameOwner && e->wait != RoutineEntry::Wait::Running) e->wait = RoutineEntry::Wait::Done;
    }
}

void Engine::WaitNextFrame(coro::coroutine_handle<> h) {
    assert(!running_.empty() && running_.back()->handle == h);
    (void)h;
    running_.back()->wait = RoutineEntry::Wait::Frame;
    running_.back()->frame = Time::frameCount();
}

void Engine::WaitSeconds(coro::coroutine_handle<> h, double s, bool unscaled) {
    assert(!running_.empty() && running_.back()->handle == h);
    (void)h;
    RoutineEntry* e = running_.back();
    e->wait = RoutineEntry::Wait::Seconds;
    e->frame = Time::frameCount();
    e->remaining = s;
    e->unscaled = unscaled;
}

void Engine::RunRoutines() {
    const long frame = Time::frameCount();
    const size_t count = routines_.size();  // routines started now wait for the next frame
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->owner.expired() || e->frame >= frame) continue;
        if (e->wait == RoutineEntry::Wait::Frame) {
            Resume(e);
        } else if (e->wait == RoutineEntry::Wait::Seconds) {
            e->remaining -= e->unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
            if (e->remaining <= 1e-6) Resume(e);
        }
    }
}

size_t Engine::RoutineCount() const {
    return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(), [](auto& e) {
        return e->wait != RoutineEntry::Wait::Done && !e->owner.expired();
    }));
}

namespace detail {
void WaitNextFrame(coro::coroutine_handle<> h) { Engine::Current().WaitNextFrame(h); }
void WaitSeconds(coro::coroutine_handle<> h, double seconds, bool unscaled) {
    Engine::Current().WaitSeconds(h, seconds, unscaled);
}
}  // namespace detail

// ---------------------------------------------------------------- waiting

bool Engine::HasPendingWork() const {
    if (sceneRequested_ || framesRequested_ || !pointerQueue_.empty() || !keyQueue_.empty()) return true;
    // Time started or stopped since the frame began: what runs on game time looks again.
    if (Time::timeScale() != stepScale_) return true;
    for (auto& e : routines_)
        if (e->wait == RoutineEntry::Wait::Frame && !e->owner.expired()) return true;
    if (startsSeen_ == Object::activity()) return false;  // looked at since the last change
    for (Component* c : unstarted_)
        if (c->alive() && !c->started_ && c->isActiveAndEnabled()) return true;
    return false;
}

void Engine::RequestFrameIn(double seconds, bool unscaled) {
    std::optional<double>& due = unscaled ? dueUnscaled_ : dueScaled_;
    if (!due || seconds < *due) due = seconds;
}

std::optional<long> Engine::FramesUntilDue(float dt) const {
    std::optional<long> best;
    auto consider = [&](double remaining, bool unscaled) {
        const double step = static_cast<double>(dt) * (unscaled ? 1.0 : Time::timeScale());
        if (!(step > 0)) return;
        // The same test the step makes: due once at most 1e-6 s remain.
        const double frames = std::ceil((remaining - 1e-6) / step - 1e-9);
        const long n = static_cast<long>(std::clamp(frames, 1.0, 1e9));
        if (!best || n < *best) best = n;
    };
    for (const Timer& t : timers_)
        if (t.target) consider(t.remaining, false);
    for (auto& e : routines_)
        if (e->wait == RoutineEntry::Wait::Seconds && !e->owner.expired())
            consider(e->remaining, e->unscaled);
    if (dueScaled_) consider(*dueScaled_, false);
    if (dueUnscaled_) consider(*dueUnscaled_, true);
    // A sound device to let go after a silence.
    if (auto audio = Audio::Sink().SecondsUntilTick()) consider(*audio, true);
    return best;
}

bool Engine::Busy() const {
    if (HasPendingWork() || !timers_.empty()) return true;
    if (dueScaled_ && Time::timeScale() > 0) return true;
    if (dueUnscaled_) return true;
    return RoutineCount() > 0;
}

}  // namespace engine
