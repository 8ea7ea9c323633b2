#pragma once
#include "engine/Object.hpp"

namespace game {

// Freezes game time while its object is shown; hiding it hands the time scale back to the
// game selector, which knows whether the shown game may run.
class Pause : public engine::Component {
  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace game
