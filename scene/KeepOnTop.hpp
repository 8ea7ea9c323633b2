#pragma once
#include "engine/Object.hpp"

namespace app {

// Keeps its object drawn above the game controller, which the selector creates at the
// scene root after the rest of the scene (covers and panels must stay over the board).
class KeepOnTop : public engine::Component {
  public:
    // Raises every kept object together, in scene order, so their own order holds.
    static void RaiseAll();

  protected:
    void OnEnable() override { RaiseAll(); }
    void Update() override { RaiseAll(); }
};

}  // namespace app
