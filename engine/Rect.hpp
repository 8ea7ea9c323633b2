#pragma once
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/Math.hpp"

namespace engine {

class Object;

// Placement values of a rect, as a template states them.
struct RectLayout {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};
    Vec2 localScale{1, 1};
    float localRotation = 0;  // degrees, counter-clockwise

    static RectLayout Sized(Vec2 size) {
        RectLayout l;
        l.sizeDelta = size;
        return l;
    }
    static RectLayout Stretch() {
        RectLayout l;
        l.anchorMin = {0, 0};
        l.anchorMax = {1, 1};
        l.sizeDelta = {0, 0};
        return l;
    }
};

// An object's interface rectangle. The anchors are fractions of the parent's rect; the
// anchored position is the pivot's offset from the anchor reference point (the point
// between the anchors, weighted by the pivot). Root rects sit in the logical screen.
class Rect {
  public:
    explicit Rect(Object& owner) : owner_(owner) {}

    void Apply(const RectLayout& l) {
        layout_ = l;
        Changed();
    }
    const RectLayout& layout() const { return layout_; }

    Vec2 anchorMin() const { return layout_.anchorMin; }
    Vec2 anchorMax() const { return layout_.anchorMax; }
    Vec2 pivot() const { return layout_.pivot; }
    Vec2 anchoredPosition() const { return layout_.anchoredPosition; }
    Vec2 sizeDelta() const { return layout_.sizeDelta; }
    Vec2 localScale() const { return layout_.localScale; }
    float localRotation() const { return layout_.localRotation; }

    void setAnchorMin(Vec2 v) { Set(layout_.anchorMin, v); }
    void setAnchorMax(Vec2 v) { Set(layout_.anchorMax, v); }
    void setAnchors(Vec2 v) {
        Set(layout_.anchorMin, v);
        Set(layout_.anchorMax, v);
    }
    void setPivot(Vec2 v) { Set(layout_.pivot, v); }
    void setAnchoredPosition(Vec2 v) { Set(layout_.anchoredPosition, v); }
    void setSizeDelta(Vec2 v) { Set(layout_.sizeDelta, v); }
    void setLocalScale(Vec2 v) { Set(layout_.localScale, v); }
    void setLocalRotation(float degrees) { Set(layout_.localRotation, degrees); }

    // Sizes and world transforms are kept until any rect, parent or the screen changes; this
    // says one did (a re-parent, a new screen size), so every kept value is measured again.
    static void Changed() { ++generation_; }

    // The parent's size, or the screen's for a root.
    Vec2 parentSize() const;
    // Width and height of this rect.
    Vec2 size() const;
    // Sets the size along both axes, whatever the anchors.
    void setSize(Vec2 s);
    // Position of the pivot in the parent's local space (pivot-origin coordinates).
    Vec2 localPosition() const;
    // Transform from this rect's local space (origin at its pivot) to the screen.
    Affine worldTransform() const;
    // Corners in screen space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec2, 4> worldCorners() const;
    // Local rect bounds relative to the pivot: min and max corners.
    Vec2 localMin() const;
    Vec2 localMax() const;
    // Screen point to this rect's local space (origin at the pivot).
    Vec2 ScreenToLocal(Vec2 screen) const;
    bool ContainsScreenPoint(Vec2 screen) const;
    // Centre of the rect on the screen.
    Vec2 worldCenter() const;

  private:
    // Stores `v`; only a change of its bits drops the kept values, so a layout set again to
    // what it was (every frame, by a layout component) keeps them.
    template <class T>
    void Set(T& field, const T& v) {
        if (std::memcmp(&field, &v, sizeof(T)) != 0) Changed();
        field = v;
    }

    Object& owner_;
    RectLayout layout_;
    // A frame's walk asks for the same parents' values again and again.
    mutable std::uint64_t sizeAt_ = 0, worldAt_ = 0;  // the generation they were measured in
    mutable Vec2 size_;
    mutable Affine world_;
    static inline std::uint64_t generation_ = 1;
};

}  // namespace engine
