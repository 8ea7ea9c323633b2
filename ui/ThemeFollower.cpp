#include "ui/ThemeFollower.hpp"

#include "ui/ThemeController.hpp"

namespace game {

void ThemeFollower::Awake() {
    if (const ThemePresetRef& theme = ThemeController::Instance().CurrentTheme()) UpdateColor(*theme);
}

void ThemeFollower::OnEnable() {
    if (const ThemePresetRef& theme = ThemeController::Instance().CurrentTheme()) UpdateColor(*theme);
}

void ThemeFollower::Start() {
    ThemeController& controller = ThemeController::Instance();
    // Catches a theme change made between Awake and Start, before this component listens.
    if (const ThemePresetRef& theme = controller.CurrentTheme()) UpdateColor(*theme);
    themeHandle = controller.ThemeChanged.Add(*this, [this](const ThemePreset& t) { UpdateColor(t); });
    subscribed = true;
}

void ThemeFollower::OnDestroy() {
    // HasInstance is tested first because Instance would build a controller, or throw when no slot
    // is set.
    if (subscribed && ThemeController::HasInstance())
        ThemeController::Instance().ThemeChanged.Remove(themeHandle);
    subscribed = false;
}

}  // namespace game
