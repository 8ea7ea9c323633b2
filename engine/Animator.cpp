/*
 * Runs a small state machine whose states tween an object's scale, position and opacity. Each
 * Update first lets a waiting trigger enter a new state, otherwise moves the time on and samples
 * the keys, then asks the engine for the next frame that will look different. Entering a state
 * records the object's current values and tweens to the first keys from there, so a new state
 * picks up wherever the last one left the object.
 */
#include "engine/Animator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Engine.hpp"
#include "engine/Time.hpp"

namespace engine {

int Animator::StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char ch : name) {
        h ^= ch;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

namespace {
// A trigger set or a state entered after this frame's Update shows from the next frame on.
void WantNextFrame() {
    if (Engine::HasCurrent()) Engine::Current().RequestFrames();
}
}  // namespace

void Animator::SetTrigger(int id) {
    WantNextFrame();
    if (!IsTriggerSet(id)) triggers_.push_back(id);
    // A plain set means full weight, so a weight left by an earlier set must not linger.
    std::erase_if(triggerWeights_, [id](const auto& w) { return w.first == id; });
}
void Animator::SetTrigger(int id, float scaleWeight) {
    SetTrigger(id);
    if (scaleWeight != 1) triggerWeights_.emplace_back(id, scaleWeight);
}
void Animator::ResetTrigger(int id) {
    std::erase(triggers_, id);
    std::erase_if(triggerWeights_, [id](const auto& w) { return w.first == id; });
}
bool Animator::IsTriggerSet(int id) const {
    return std::find(triggers_.begin(), triggers_.end(), id) != triggers_.end();
}

bool Animator::IsAnimating() const {
    if (!isActiveAndEnabled() || !controller) return false;
    if (current_ && (current_->loop || !finished_)) return true;
    for (auto& t : controller->transitions)
        if ((t.from.empty() || t.from == state_) && IsTriggerSet(StringToHash(t.trigger))) return true;
    return false;
}

// The result points into the controller's states, so it holds only as long as that controller
// does.
const AnimState* Animator::Find(std::string_view name) const {
    if (!controller) return nullptr;
    for (auto& s : controller->states)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::Awake() {
    if (!controller) return;
    // The entry state counts as finished, so its keys stay unplayed until Play or a transition
    // enters it.
    current_ = Find(controller->entry);
    state_ = controller->entry;
    finished_ = true;
}

void Animator::Play(std::string_view state) {
    WantNextFrame();
    Enter(Find(state));
}

void Animator::OnEnable() {
    // Schedule asks for nothing while disabled, so an unfinished state or a waiting trigger needs
    // a frame to get going again.
    if (IsAnimating()) WantNextFrame();
}

void Animator::Enter(const AnimState* s, float scaleWeight) {
    if (!s) return;
    current_ = s;
    scaleWeight_ = scaleWeight;
    state_ = s->name;
    time_ = 0;
    finished_ = s->keys.empty();
    startScale_ = rect().localScale();
    startPosition_ = rect().anchoredPosition();
    startAlpha_ = object().alpha();
    // A key at time 0 must show at once, not a frame later.
    ApplyAt(0);
}

namespace {
float Smooth(float u) { return u * u * (3 - 2 * u); }

// Finds the first key at or after t that drives this property and eases toward it from the key
// before, or from start. With keys of 1.2 at 0.1 and 1 at 0.2, t = 0.15 gives 1.1. Past the last
// key its value holds; false means no key drives the property. Keys must be in time order.
template <class V, class Get>
bool Sample(const std::vector<AnimKey>& keys, float t, V start, Get get, V& out) {
    float prevT = 0;
    V prev = start;
    bool any = false;
    for (auto& k : keys) {
        auto v = get(k);
        if (!v) continue;
        any = true;
        if (t <= k.time) {
            const float span = k.time - prevT;
            const float u = span <= 0 ? 1.f : Smooth(std::clamp((t - prevT) / span, 0.f, 1.f));
            out = prev + (*v - prev) * u;
            return true;
        }
        prevT = k.time;
        prev = *v;
    }
    if (any) out = prev;
    return any;
}
}  // namespace

void Animator::ApplyAt(float t) {
    if (!current_) return;
    const auto& keys = current_->keys;
    Vec2 v;
    const float w = scaleWeight_;
    const auto scale = [w](const AnimKey& k) -> std::optional<Vec2> {
        if (!k.scale || w == 1) return k.scale;
        // Half weight turns a scale key of 1.2 into 1.1.
        return Lerp(Vec2{1, 1}, *k.scale, w);
    };
    if (Sample(keys, t, startScale_, scale, v)) rect().setLocalScale(v);
    if (Sample(
            keys, t, startPosition_, [](const AnimKey& k) { return k.position; }, v))
        rect().setAnchoredPosition(v);
    float a;
    if (Sample(
            keys, t, startAlpha_, [](const AnimKey& k) { return k.alpha; }, a))
        object().setAlpha(a);
}

bool Animator::TakeTransition() {
    if (!controller) return false;
    for (auto& tr : controller->transitions) {
        if (!tr.from.empty() && tr.from != state_) continue;
        const int id = StringToHash(tr.trigger);
        if (!IsTriggerSet(id)) continue;
        float weight = 1;
        // Must be read before ResetTrigger, which also erases the weight.
        for (const auto& [trigger, w] : triggerWeights_)
            if (trigger == id) weight = w;
        ResetTrigger(id);
        Enter(Find(tr.to), weight);
        return true;
    }
    return false;
}

void Animator::Update() {
    if (!controller) return;
    Advance(controller->unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
    Schedule();
}

// At 10 steps a second, t = 0.37 shows as 0.3.
float Animator::Shown(float t) const {
    const float steps = current_ ? current_->stepsPerSecond : 0;
    if (!(steps > 0)) return t;
    // The small allowance keeps a step that frame times sum to a hair short of on time.
    return std::floor(t * steps + 1e-4f) / steps;
}

void Animator::Schedule() const {
    if (!isActiveAndEnabled() || !controller) return;
    // Frozen game time changes nothing until time runs again (which takes a step of its own).
    if (!controller->unscaledTime && Time::timeScale() <= 0) return;
    Engine& engine = Engine::Current();
    // A trigger set since this frame's transitions were taken leads on at the next frame.
    for (auto& t : controller->transitions)
        if ((t.from.empty() || t.from == state_) && IsTriggerSet(StringToHash(t.trigger))) {
            engine.RequestFrames();
            return;
        }
    if (!current_ || finished_) return;
    const float steps = current_->stepsPerSecond;
    if (!(steps > 0)) {
        engine.RequestFrames();
        return;
    }
    const float length = current_->keys.empty() ? 0 : current_->keys.back().time;
    // At 10 steps a second and time 0.37 the next step is at 0.4, so the frame is wanted in 0.03
    // seconds.
    double next = (std::floor(static_cast<double>(time_) * steps + 1e-4) + 1) / steps;
    // The end may fall between two steps, and a frame is needed there to show the last key and
    // enter the following state.
    if (!current_->loop) next = std::min(next, static_cast<double>(length));
    engine.RequestFrameIn(std::max(0.0, next - static_cast<double>(time_)), controller->unscaledTime);
}

void Animator::Advance(float dt) {
    // A frame that enters a state adds no time, so the new tween starts at 0.
    if (TakeTransition()) return;
    if (!current_ || finished_) return;
    const float length = current_->keys.empty() ? 0 : current_->keys.back().time;
    time_ += dt;
    // With a length of 0 the wrap below would never end.
    if (current_->loop && length > 0) {
        while (time_ > length) time_ -= length;
        ApplyAt(Shown(time_));
        return;
    }
    ApplyAt(time_ >= length ? length : std::min(Shown(time_), length));
    if (time_ >= length) {
        finished_ = true;
        if (!current_->next.empty()) Enter(Find(current_->next));
    }
}

}  // namespace engine
