#include "ui/SetCameraColor.hpp"

#include "ui/ThemeController.hpp"

namespace game {

void SetCameraColor::UpdateColor(const ThemePreset& theme) {
    if (auto* camera = GetComponent<engine::Camera>()) camera->backgroundColor = theme.background;
}

// Also at creation: the first frame is cleared in the theme's colour, not the default.
void SetCameraColor::Awake() {
    if (const ThemePresetRef& theme = ThemeController::Instance().CurrentTheme()) UpdateColor(*theme);
}

void SetCameraColor::Start() {
    ThemeController& controller = ThemeController::Instance();
    if (const ThemePresetRef& theme = controller.CurrentTheme()) UpdateColor(*theme);
    themeHandle = controller.ThemeChanged.Add(*this, [this](const ThemePreset& t) { UpdateColor(t); });
    subscribed = true;
}

void SetCameraColor::OnDestroy() {
    if (subscribed && ThemeController::HasInstance()) ThemeController::Instance().ThemeChanged.Remove(themeHandle);
    subscribed = false;
}

}  // namespace game
