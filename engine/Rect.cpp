/*
 * Turns anchor-based layout values into sizes, positions and screen transforms by recursing up the
 * parent chain. Sizes and world transforms are cached against a shared generation counter, so a
 * change to one rect makes the others measure again on their next read.
 */
#include "engine/Rect.hpp"

#include "engine/DisplayList.hpp"
#include "engine/Object.hpp"

namespace engine {

Vec2 Rect::parentSize() const {
    const Object* p = owner_.parent();
    return p ? p->rect().size() : ScreenSize();
}

Vec2 Rect::size() const {
    if (sizeAt_ != generation_) {
        // Anchors 0 to 1 in a parent 540 wide with a sizeDelta of -20 give 520; equal anchors
        // leave sizeDelta alone.
        size_ = layout_.sizeDelta + parentSize().Scale(layout_.anchorMax - layout_.anchorMin);
        sizeAt_ = generation_;
    }
    return size_;
}

void Rect::setSize(Vec2 s) { setSizeDelta(s - parentSize().Scale(layout_.anchorMax - layout_.anchorMin)); }

Vec2 Rect::localPosition() const {
    const Object* p = owner_.parent();
    const Vec2 ps = parentSize();
    // Local space starts at the parent's pivot, so its lower corner is the base: a 540-wide parent
    // with pivot 0.5 starts at -270, and an anchor of 0.5 adds 270, landing on the pivot.
    const Vec2 parentMin = p ? p->rect().localMin() : Vec2{0, 0};
    const Vec2 anchorRef{Lerp(layout_.anchorMin.x, layout_.anchorMax.x, layout_.pivot.x),
                         Lerp(layout_.anchorMin.y, layout_.anchorMax.y, layout_.pivot.y)};
    return parentMin + ps.Scale(anchorRef) + layout_.anchoredPosition;
}

Affine Rect::worldTransform() const {
    if (worldAt_ != generation_) {
        const Object* p = owner_.parent();
        const Affine parent = p ? p->rect().worldTransform() : Affine{};
        world_ = parent * Affine::Translate(localPosition()) * Affine::Rotate(layout_.localRotation) *
                 Affine::Scale(layout_.localScale);
        worldAt_ = generation_;
    }
    return world_;
}

Vec2 Rect::localMin() const { return (size().Scale(layout_.pivot)) * -1.f; }
Vec2 Rect::localMax() const { return size().Scale(Vec2{1, 1} - layout_.pivot); }

std::array<Vec2, 4> Rect::worldCorners() const {
    const Affine m = worldTransform();
    const Vec2 lo = localMin(), hi = localMax();
    return {m.Apply({lo.x, lo.y}), m.Apply({lo.x, hi.y}), m.Apply({hi.x, hi.y}), m.Apply({hi.x, lo.y})};
}

Vec2 Rect::ScreenToLocal(Vec2 screen) const { return worldTransform().Inverse().Apply(screen); }

// Tests in local space, so a rotated rect is hit by its real shape rather than its bounding box.
// Points on the edges count as inside.
bool Rect::ContainsScreenPoint(Vec2 screen) const {
    const Vec2 p = ScreenToLocal(screen);
    const Vec2 lo = localMin(), hi = localMax();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

Vec2 Rect::worldCenter() const {
    const Vec2 lo = localMin(), hi = localMax();
    return worldTransform().Apply((lo + hi) * 0.5f);
}

}  // namespace engine
