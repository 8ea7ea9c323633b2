#pragma once
#include "engine/Object.hpp"

namespace game {

// Thin service access for the games and scene buttons, on the object "basicManager".
class basicControl : public engine::Component {
public:
    // Vibrates the device for `val` milliseconds at amplitude 128.
    void OnVibrate(int val);
};

}  // namespace game
