#pragma once
#include <memory>
#include <vector>

#include "engine/Event.hpp"
#include "ui/ThemePreset.hpp"

namespace game {

// The themes, the current theme and their change events. One per run, created on first use
// from the "ThemesCollection" resource and the run's progress.
class ThemeController {
    class Key {
        friend class ThemeController;
        Key() = default;
    };

  public:
    // The controller of the running game; built on first use. Throws when no run is going.
    static ThemeController& Instance();
    // True once Instance() has built the controller of the running game.
    static bool HasInstance();
    // The runtime's hook: the controller lives in `*slot` (built there on first use) until
    // another slot or none (null) is set. game::Runtime owns the slot of its run.
    static void UseSlot(std::unique_ptr<ThemeController>* slot);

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

  private:
    std::vector<ThemePresetRef> themes;
    ThemePresetRef currentTheme;
};

}  // namespace game
