#pragma once
#include "engine/Math.hpp"
#include "engine/Object.hpp"

namespace scene {

// Keeps a root of the scene (the lock plate, the purchase offer) at `fromBoard` from the
// shown game's board centre: the boards are not all centred on the screen.
class FollowBoard : public engine::Component {
  public:
    engine::Vec2 fromBoard{};

    void Follow();

  protected:
    void OnEnable() override { Follow(); }
    void Update() override { Follow(); }
};

}  // namespace scene
