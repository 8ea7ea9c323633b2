#pragma once
#include <vector>

#include "engine/Event.hpp"
#include "ui/ThemePreset.hpp"

namespace game {

// The themes, the current theme and their change events. One shared instance, created on
// first use from the "ThemesCollection" resource.
class ThemeController {
public:
    static ThemeController& Instance();

    const ThemePresetRef& CurrentTheme() const { return currentTheme; }
    // Stores the theme and raises ThemeChanged, every time.
    void SetCurrentTheme(ThemePresetRef theme);
    void SaveCurrentTheme();
    std::vector<ThemePresetRef> GetThemes() const { return themes; }
    bool IsThemePurchased(const ThemePreset& theme) const;
    void OnThemePurchased(const ThemePresetRef& theme);

    engine::Event<const ThemePreset&> ThemeChanged;
    engine::Event<const ThemePreset&> ThemePurchased;

    // Drops the instance so the next Instance() builds a new one (a fresh run in tests).
    static void ResetInstance();

private:
    ThemeController();
    std::vector<ThemePresetRef> themes;
    ThemePresetRef currentTheme;
};

}  // namespace game
