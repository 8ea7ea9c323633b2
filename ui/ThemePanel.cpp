#include "ui/ThemePanel.hpp"

#include <string>

#include "records/UserProgress.hpp"
#include "ui/ThemeController.hpp"

namespace game {

namespace {
bool Owned(const ThemePreset& theme) {
    return theme.price.value <= 0 || UserProgress::Current().IsItemPurchased(theme.name);
}

void SetShown(const engine::Ref<engine::Object>& obj, bool on) {
    if (obj) obj->SetActive(on);
}
}  // namespace

void ThemePanel::Awake() {
    Panel::Awake();
    ThemeController& controller = ThemeController::Instance();
    const auto themes = controller.GetThemes();
    // A saved theme that is not owned must still have an owned one to fall back to.
    if (!themes.empty() && Owned(*themes.front())) lastAvailableTheme = themes.front();
    for (const ThemePresetRef& theme : themes) {
        ThemePreview* preview = engine::Instantiate(themePreviewPrefab, themePreviewParent.get());
        if (!preview) continue;
        // A name scripts and tests can tap: "theme" and the theme's name without spaces.
        std::string name = "theme" + theme->name;
        std::erase(name, ' ');
        preview->object().setName(std::move(name));
        preview->SetTheme(theme);
        preview->Click.Add(*this, [this](ThemePreview& p) { OnThemeClick(p); });
    }
    if (monetizeButton) monetizeButton->PurchaseComplete.Add(*this, [this] { OnPurchaseComplete(); });
    UpdateButtons();
}

void ThemePanel::UpdateButtons() {
    SetShown(playButton, false);
    if (monetizeButton) monetizeButton->object().SetActive(false);
    const ThemePresetRef& current = ThemeController::Instance().CurrentTheme();
    if (!current) return;
    if (Owned(*current)) {
        lastAvailableTheme = current;
        SetShown(playButton, true);
        return;
    }
    if (!monetizeButton) return;
    // SetPrice may complete the purchase at once, which runs this again and shows the play
    // button; the purchase button is shown only while the theme is still on offer.
    monetizeButton->SetPrice(current->name, current->price);
    const ThemePresetRef& after = ThemeController::Instance().CurrentTheme();
    if (monetizeButton && after && !Owned(*after)) monetizeButton->object().SetActive(true);
}

void ThemePanel::OnThemeClick(ThemePreview& preview) {
    if (!preview.Theme()) return;
    ThemeController::Instance().SetCurrentTheme(preview.Theme());
    UpdateButtons();
}

void ThemePanel::OnPurchaseComplete() {
    ThemeController& controller = ThemeController::Instance();
    controller.OnThemePurchased(controller.CurrentTheme());
    lastAvailableTheme = controller.CurrentTheme();
    // Saved now, not only on closing: a program ended with the panel open keeps what it bought.
    controller.SaveCurrentTheme();
    UpdateButtons();
}

void ThemePanel::Show() {
    UpdateButtons();
    Panel::Show();
}

void ThemePanel::Hide() {
    ThemeController& controller = ThemeController::Instance();
    if (lastAvailableTheme) controller.SetCurrentTheme(lastAvailableTheme);
    controller.SaveCurrentTheme();
    Panel::Hide();
}

}  // namespace game
