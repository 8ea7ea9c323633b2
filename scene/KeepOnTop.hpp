#pragma once
#include <cstdint>

#include "engine/Object.hpp"

namespace scene {

// Keeps its object drawn above the game controller, which the selector creates at the
// scene root after the rest of the scene (covers and panels must stay over the board).
class KeepOnTop : public engine::Component {
  public:
    // Raises every kept object together, in scene order, so their own order holds.
    static void RaiseAll();

  protected:
    void OnEnable() override { RaiseAll(); }
    // Raising again changes nothing until the roots change (the selector adds a game).
    void Update() override;

  private:
    static inline std::uint64_t raisedAt_ = 0;  // the roots' version RaiseAll last left
};

}  // namespace scene
