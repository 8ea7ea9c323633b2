#pragma once
#include "engine/Event.hpp"
#include "engine/Object.hpp"

namespace game {

// Turns raw input into the three steering commands of the falling-bricks game. The events
// are process-wide: every input controller raises the same ones, and a listener removes
// itself when it goes away.
class InputController : public engine::Component {
  public:
    static inline engine::Event<> Left;
    static inline engine::Event<> Right;
    static inline engine::Event<> Down;

  protected:
    static void OnLeft() {
        if (Left.HasListeners()) Left.Raise();
    }
    static void OnRight() {
        if (Right.HasListeners()) Right.Raise();
    }
    static void OnDown() {
        if (Down.HasListeners()) Down.Raise();
    }
};

}  // namespace game
