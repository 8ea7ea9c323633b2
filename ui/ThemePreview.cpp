#include "ui/ThemePreview.hpp"

#include <string>

#include "board/Saturate.hpp"
#include "engine/Log.hpp"
#include "records/UserProgress.hpp"
#include "ui/LogLines.hpp"
#include "ui/ThemeController.hpp"

namespace game {

namespace {
void Tint(engine::Graphic& g, const engine::Color& c) { g.color = c; }
}  // namespace

void ThemePreview::Awake() {
    if (button) button->onClick.Add(*this, [this] { OnClick(); });
    ThemeController& controller = ThemeController::Instance();
    // The theme passed by the event is ignored: a change to another theme may take the check mark
    // off this one, so the preview redraws its own.
    changedHandle = controller.ThemeChanged.Add(*this, [this](const ThemePreset& t) { OnThemeUpdate(t); });
    purchasedHandle =
        controller.ThemePurchased.Add(*this, [this](const ThemePreset& t) { OnThemeUpdate(t); });
}

void ThemePreview::OnEnable() { UpdateTheme(); }

void ThemePreview::Start() { UpdateTheme(); }

void ThemePreview::OnDestroy() {
    if (!ThemeController::HasInstance()) return;
    ThemeController& controller = ThemeController::Instance();
    controller.ThemeChanged.Remove(changedHandle);
    controller.ThemePurchased.Remove(purchasedHandle);
}

void ThemePreview::SetTheme(ThemePresetRef value) {
    theme = std::move(value);
    UpdateTheme();
}

void ThemePreview::UpdateTheme() {
    if (!theme) return;
    // Bricks beyond the colour table repeat its last entry: with 18 colours, brick index 20 takes
    // entry 17.
    for (size_t i = 0; i < bricks.size(); ++i)
        if (bricks[i]) Tint(*bricks[i], ClampedColor(theme->spriteColors, static_cast<int>(i)));
    for (auto& image : background)
        if (image) Tint(*image, theme->fieldColor);

    ThemeController& controller = ThemeController::Instance();
    // A price of 0 counts as owned without a purchase record.
    const bool owned = theme->price.value <= 0 || controller.IsThemePurchased(*theme);
    if (price) {
        Tint(*price, theme->text);
        const int progress = UserProgress::Current().GetItemPurchaseProgress(theme->name);
        // At a price of 250 with 100 already paid this shows 150; an owned theme shows no number.
        price->text = owned ? "" : std::to_string(SaturatingSub(theme->price.value, progress));
    }
    if (ads) {
        Tint(*ads, theme->text);
        ads->object().SetActive(!owned && theme->price.type == PriceType::Ads);
    }
    if (coin) coin->object().SetActive(!owned && theme->price.type == PriceType::Coins);
    if (title) {
        Tint(*title, theme->text);
        title->text = theme->name;
    }

    const ThemePresetRef& current = controller.CurrentTheme();
    // The name is compared as well as the pointer, so a separate copy of the same theme still gets
    // its check mark.
    const bool isCurrent = current && (current == theme || current->name == theme->name);
    for (auto& mark : checkMarks)
        if (mark) mark->SetActive(isCurrent);
}

void ThemePreview::OnClick() {
    engine::Log::Write(logline::kThemeClick);
    Click.Raise(*this);
}

}  // namespace game
