/*
 * Copies the theme's background to the sibling camera, if there is one.
 */
#include "ui/SetCameraColor.hpp"

namespace game {

void SetCameraColor::UpdateColor(const ThemePreset& theme) {
    if (auto* camera = GetComponent<engine::Camera>()) camera->backgroundColor = theme.background;
}

}  // namespace game
