/*
 * Turns elements into draw commands and gives buttons their pressed look. An Emit with something
 * to show has Add append a command with the common fields, then completes it unless Add returned
 * null. Button saves its scale on press and puts it back on release or disable.
 */
#include "engine/UI.hpp"

#include <cmath>

namespace engine {
namespace {
// The command `g` draws, added to `out`; none when it would not show.
DrawCommand* Add(const Graphic& g, DrawKind kind, float groupAlpha, DisplayList& out) {
    Color color = g.color;
    // An alpha of 0.5 in a group at 0.5 draws at 0.25; the graphic's own colour is untouched.
    color.a *= groupAlpha;
    if (color.a <= 0) return nullptr;
    DrawCommand& c = out.commands.emplace_back();
    c.kind = kind;
    c.corners = g.rect().worldCorners();
    c.color = color;
    return &c;
}
}  // namespace

void Button::OnPointerDown(const PointerEventData&) {
    if (!interactable || pressed_) return;
    pressed_ = true;
    // The pressed_ check above keeps a second press from saving the already shrunken scale.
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
    if (DrawCommand* c = Add(*this, sprite ? DrawKind::Sprite : DrawKind::Quad, groupAlpha, out))
        c->sprite = sprite;
}

void RawImage::Emit(DisplayList& out, float groupAlpha) const {
    if (!texture) return;
    if (DrawCommand* c = Add(*this, DrawKind::Sprite, groupAlpha, out)) c->sprite = texture;
}

void Text::Emit(DisplayList& out, float groupAlpha) const {
    if (text.empty()) return;
    DrawCommand* c = Add(*this, DrawKind::Text, groupAlpha, out);
    if (!c) return;
    c->text = text;
    c->fontSize = fontSize;
    const Affine m = rect().worldTransform();
    // The length of (a, b), so rotation alone leaves the scale at 1.
    c->textScale = std::sqrt(m.a * m.a + m.b * m.b);
    c->align = align;
    c->bold = bold;
}

}  // namespace engine
