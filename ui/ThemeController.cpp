#include "ui/ThemeController.hpp"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.hpp"
#include "engine/Resources.hpp"
#include "records/UserProgress.hpp"
#include "ui/Themes.hpp"

namespace game {

namespace {
std::unique_ptr<ThemeController>* slot = nullptr;
}  // namespace

ThemeController& ThemeController::Instance() {
    if (!slot) throw std::logic_error("no theme controller: no game::Runtime is running");
    if (!*slot) *slot = std::make_unique<ThemeController>(Key{});
    return **slot;
}

// Asks without building, so teardown code can check first and not create a controller just to
// unsubscribe.
bool ThemeController::HasInstance() { return slot && *slot; }

void ThemeController::UseSlot(std::unique_ptr<ThemeController>* s) { slot = s; }

namespace {
// Drops null entries, so the rest of the class can dereference its themes unchecked; a null
// collection gives an empty list.
std::vector<ThemePresetRef> Usable(const std::shared_ptr<const ThemesCollection>& collection) {
    std::vector<ThemePresetRef> out;
    if (collection)
        for (const ThemePresetRef& theme : collection->themes)
            if (theme) out.push_back(theme);
    return out;
}
}  // namespace

ThemeController::ThemeController(Key) {
    ThemeChanged.Add([](const ThemePreset&) {});
    ThemePurchased.Add([](const ThemePreset&) {});

    themes = Usable(engine::Resources::Load<ThemesCollection>("ThemesCollection"));
    if (themes.empty()) {
        // Without a theme nothing could be drawn; the built-in collection stands in.
        engine::Log::Warning("ThemesCollection missing or empty; using the built-in themes");
        RegisterThemes();
        themes = Usable(BuiltInThemes());
    }

    const std::optional<std::string>& saved = UserProgress::Current().CurrentThemeId();
    // Stays the choice when no name is saved or the saved name matches no theme.
    ThemePresetRef current = themes.front();
    if (saved)
        for (const ThemePresetRef& theme : themes)
            if (theme->name == *saved) {
                current = theme;
                break;
            }
    // This first raise reaches just the empty listener added above; followers read CurrentTheme
    // themselves when they start.
    SetCurrentTheme(current);
}

void ThemeController::SetCurrentTheme(ThemePresetRef theme) {
    // Ignoring null keeps currentTheme set once the constructor is done, which SaveCurrentTheme
    // relies on.
    if (!theme) return;
    currentTheme = std::move(theme);
    ThemeChanged.Raise(*currentTheme);
}

void ThemeController::SaveCurrentTheme() { UserProgress::Current().SetCurrentThemeId(currentTheme->name); }

bool ThemeController::IsThemePurchased(const ThemePreset& theme) const {
    return UserProgress::Current().IsItemPurchased(theme.name);
}

void ThemeController::OnThemePurchased(const ThemePresetRef& theme) {
    if (!theme) return;
    // Recorded before the event, because previews answer it by asking IsThemePurchased.
    UserProgress::Current().OnItemPurchased(theme->name);
    ThemePurchased.Raise(*theme);
}

}  // namespace game
