#include "games/figures/FigureController.hpp"

#include <algorithm>
#include <limits>

#include "engine/Time.hpp"

namespace game {

void FigureController::Awake() {
    rectTransform = &rect();
    cachedPosition = rectTransform->anchoredPosition();
    cachedScale = rectTransform->localScale();
}

void FigureController::Update() {
    if (!isHeld) return;
    const float held = HeldScale();
    if (held == heldTarget_) return;
    heldTarget_ = held;
    ++scaleGeneration;  // a lift under way ends at the new scale, here
    rect().setLocalScale({held, held});
    Moved.Raise(*this);
}

void FigureController::ResetPosition() {
    ++moveGeneration;
    ++scaleGeneration;
    rect().setAnchoredPosition(cachedPosition);
    rect().setLocalScale(cachedScale);
    Moved.Raise(*this);
}

void FigureController::ReturnToTray() {
    isHeld = false;
    GlideBack();
}

void FigureController::GlideBack() {
    StartRoutine(DoLocalMove(cachedPosition));
    StartRoutine(DoLocalScale(cachedScale));
    Moved.Raise(*this);
}

void FigureController::OnPointerDown(const engine::PointerEventData& e) {
    // A frozen game (locked, minimized, paused) gives no figure away.
    if (engine::Time::timeScale() == 0) return;
    isHeld = true;
    ++presses;
    // Drawn above the other slots while it is carried.
    object().SetAsLastSibling();
    StartRoutine(DoLocalMove(ScreenPointToAnchoredPosition(e.position)));
    const float held = HeldScale();
    heldTarget_ = held;
    StartRoutine(DoLocalScale({held, held}));
}

void FigureController::OnDrag(const engine::PointerEventData& e) {
    if (!isHeld) return;
    ++moveGeneration;  // the finger, not the lift, places the slot from now on
    rect().setAnchoredPosition(ScreenPointToAnchoredPosition(e.position));
    Moved.Raise(*this);
}

void FigureController::OnPointerUp(const engine::PointerEventData&) {
    if (!isHeld) return;
    isHeld = false;
    if (!bricks.empty()) PointerUp.Raise(*this);
    // After an accepted placement the slot is already at rest and this changes nothing.
    GlideBack();
}

engine::Vec2 FigureController::Turned(const NumberedBrick& brick) const {
    const engine::Affine turn = engine::Affine::Rotate(rect().localRotation());
    return turn.Apply(brick.rect().anchoredPosition());
}

engine::Vec2 FigureController::TurnedMinimum() const {
    constexpr float kMax = std::numeric_limits<float>::max();
    engine::Vec2 low{kMax, kMax};
    for (const auto& b : bricks)
        if (b) {
            const engine::Vec2 p = Turned(*b);
            low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        }
    return low.x == kMax ? engine::Vec2{} : low;
}

engine::Vec2 FigureController::ParentLocalFromScreen(engine::Vec2 screen) const {
    const engine::Object* parent = object().parent();
    return parent ? parent->rect().ScreenToLocal(screen) : screen;
}

engine::Vec2 FigureController::AnchoredFromParentLocal(engine::Vec2 local) const {
    // localPosition() = anchored position + what the anchors contribute; subtract the latter.
    const engine::Rect& r = rect();
    return local - (r.localPosition() - r.anchoredPosition());
}

engine::Vec2 FigureController::ScreenPointToAnchoredPosition(engine::Vec2 screen) const {
    constexpr float kMax = std::numeric_limits<float>::max();
    float low = kMax;
    for (const auto& b : bricks)
        if (b) low = std::min(low, Turned(*b).y);
    if (low == kMax) low = 0;  // a used slot follows the pointer itself
    const engine::Vec2 local = ParentLocalFromScreen(screen);
    return AnchoredFromParentLocal({local.x, local.y + verticalOffset - low * HeldScale()});
}

engine::Vec2 FigureController::PointerForCorner(engine::Vec2 target) const {
    // Inverts ScreenPointToAnchoredPosition at the held scale s: the slot's pivot lands at
    // (pointer x, pointer y + verticalOffset - s low), and the corner brick sits at pivot + s m.
    const engine::Vec2 m = TurnedMinimum() * HeldScale();
    const engine::Vec2 local{target.x - m.x, target.y - verticalOffset};
    const engine::Object* parent = object().parent();
    return parent ? parent->rect().worldTransform().Apply(local) : local;
}

engine::Routine FigureController::DoLocalMove(engine::Vec2 target) {
    const int generation = ++moveGeneration;
    ++glides;
    const engine::Vec2 start = rect().anchoredPosition();
    float t = engine::Time::deltaTime();
    while (t < kGlideDuration) {
        rect().setAnchoredPosition(engine::Lerp(start, target, t / kGlideDuration));
        Moved.Raise(*this);
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime();
        // A later glide or a drag took over: it decides where the slot ends up.
        if (generation != moveGeneration) {
            --glides;
            co_return;
        }
    }
    rect().setAnchoredPosition(target);
    --glides;
    Moved.Raise(*this);
}

engine::Routine FigureController::DoLocalScale(engine::Vec2 target) {
    const int generation = ++scaleGeneration;
    ++glides;
    const engine::Vec2 start = rect().localScale();
    float t = engine::Time::deltaTime();
    while (t < kGlideDuration) {
        rect().setLocalScale(engine::Lerp(start, target, t / kGlideDuration));
        Moved.Raise(*this);
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime();
        if (generation != scaleGeneration) {
            --glides;
            co_return;
        }
    }
    rect().setLocalScale(target);
    --glides;
    Moved.Raise(*this);
}

}  // namespace game
