#include "engine/UI.hpp"

#include <cmath>

namespace engine {
namespace {
DrawCommand Base(const Graphic& g, DrawKind kind, float groupAlpha) {
    DrawCommand c;
    c.kind = kind;
    c.corners = g.rect().worldCorners();
    c.color = g.color;
    c.color.a *= groupAlpha;
    c.objectName = g.name();
    return c;
}
}  // namespace

void Button::OnPointerDown(const PointerEventData&) {
    if (!interactable || pressed_) return;
    pressed_ = true;
    releasedScale_ = rect().localScale();
    rect().setLocalScale(releasedScale_ * pressedScale);
}

void Button::Release() {
    if (!pressed_) return;
    pressed_ = false;
    rect().setLocalScale(releasedScale_);
}

bool Graphic::Raycast(Vec2 screen) const { return rect().ContainsScreenPoint(screen); }

void Image::Emit(DisplayList& out, float groupAlpha) const {
    DrawCommand c = Base(*this, sprite ? DrawKind::Sprite : DrawKind::Quad, groupAlpha);
    if (c.color.a <= 0) return;
    c.sprite = sprite;
    out.commands.push_back(std::move(c));
}

void RawImage::Emit(DisplayList& out, float groupAlpha) const {
    if (!texture) return;
    DrawCommand c = Base(*this, DrawKind::Sprite, groupAlpha);
    if (c.color.a <= 0) return;
    c.sprite = texture;
    out.commands.push_back(std::move(c));
}

void Text::Emit(DisplayList& out, float groupAlpha) const {
    if (text.empty()) return;
    DrawCommand c = Base(*this, DrawKind::Text, groupAlpha);
    if (c.color.a <= 0) return;
    c.text = text;
    c.fontSize = fontSize;
    const Affine m = rect().worldTransform();
    c.textScale = std::sqrt(m.a * m.a + m.b * m.b);
    c.align = align;
    c.bold = bold;
    out.commands.push_back(std::move(c));
}

}  // namespace engine
