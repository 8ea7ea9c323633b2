#pragma once
#include "engine/Object.hpp"
#include "engine/UI.hpp"
#include "ui/ThemeFollower.hpp"
#include "ui/ThemePreset.hpp"

namespace game {

// Sets the camera on its object to clear the screen with the theme's background.
class SetCameraColor : public ThemeFollower {
  public:
    void UpdateColor(const ThemePreset& theme) override;
};

}  // namespace game
