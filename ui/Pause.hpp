#pragma once
#include "engine/Object.hpp"

namespace game {

// Freezes game time while its object is shown; hiding it always restores the time scale 1.
class Pause : public engine::Component {
protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace game
