#pragma once
// The building blocks every part of the scene is made of.
#include <string>

#include "engine/Engine.hpp"
#include "ui/SetThemeColor.hpp"

namespace app {

// An object of `size` at `pos` from its parent's anchor point.
inline engine::Object* Node(std::string name, engine::Object* parent, engine::Vec2 pos, engine::Vec2 size,
                            engine::Vec2 anchor = {0.5f, 0.5f}) {
    engine::Object* o = engine::CreateObject(std::move(name), parent);
    o->rect().setAnchors(anchor);
    o->rect().setAnchoredPosition(pos);
    o->rect().setSizeDelta(size);
    return o;
}

// An object filling its parent.
inline engine::Object* Stretched(std::string name, engine::Object* parent) {
    engine::Object* o = engine::CreateObject(std::move(name), parent);
    o->rect().Apply(engine::RectLayout::Stretch());
    return o;
}

// Colours `o` from the theme: `index` picks a brick's colour for sprites and labels.
inline game::SetThemeColor* Themed(engine::Object* o, game::SetThemeColor::ColorType type, int index = 0) {
    auto* c = o->AddComponent<game::SetThemeColor>();
    c->colorType = type;
    c->index = index;
    return c;
}

}  // namespace app
