#pragma once
#include "games/falling/input/InputController.hpp"

namespace game {

// The arrow keys: each raises its command once, on the frame it goes down.
class StandaloneInputController : public InputController {
  protected:
    void Update() override;
};

}  // namespace game
