#pragma once
#include <functional>

#include "engine/Math.hpp"
#include "engine/Sprite.hpp"

namespace engine {

// The mouse cursor: visibility and an optional picture with its hot spot. A back end
// installs a handler that applies every change; without one the values are only kept.
class Cursor {
  public:
    static bool visible() { return State().visible; }
    static void SetVisible(bool on) {
        State().visible = on;
        Changed();
    }
    static const SpriteRef& texture() { return State().texture; }
    static Vec2 hotSpot() { return State().hotSpot; }
    // A Bitmap sprite, or null for the system cursor.
    static void SetTexture(SpriteRef sprite, Vec2 hotSpot) {
        State().texture = std::move(sprite);
        State().hotSpot = hotSpot;
        Changed();
    }
    static void SetHandler(std::function<void()> applied) {
        State().handler = std::move(applied);
        Changed();
    }
    static void Reset() { State() = {}; }

  private:
    struct Values {
        bool visible = true;
        SpriteRef texture;
        Vec2 hotSpot;
        std::function<void()> handler;
    };
    static Values& State() {
        static Values v;
        return v;
    }
    static void Changed() {
        if (State().handler) State().handler();
    }
};

}  // namespace engine
