#pragma once
#include "engine/Object.hpp"

namespace game {

// Freezes game time while its object (an overlay) is shown. When the last one closes, the
// selector re-applies the time scale of the shown game's state as it is then: a purchase
// made under the overlay may have unlocked the game.
class OverlayPause : public engine::Component {
  public:
    static int OpenCount();

  protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
};

}  // namespace game
