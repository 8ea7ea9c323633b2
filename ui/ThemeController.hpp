#pragma once
#include <vector>

#include "engine/Event.hpp"
#include "ui/ThemePreset.hpp"

namespace game {

// The themes, the current theme and their change events. One shared instance, created on
// first use from the "ThemesCollection" resource.
class ThemeController {
    class Key {
        friend class ThemeController;
        Key() = default;
    };

  public:
    static ThemeController& Instance();
    // True once Instance() has built the controller (and until ResetInstance).
    static bool HasInstance();

    explicit ThemeController(Key);
    ThemeController(const ThemeController&) = delete;
    ThemeController& operator=(const ThemeController&) = delete;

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
    std::vector<ThemePresetRef> themes;
    ThemePresetRef currentTheme;
};

}  // namespace game
