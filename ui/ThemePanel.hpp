#pragma once
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/Template.hpp"
#include "ui/MonetizeButton.hpp"
#include "ui/Panel.hpp"
#include "ui/ThemePreset.hpp"
#include "ui/ThemePreview.hpp"

namespace game {

// The theme panel: one preview per theme. Touching a preview puts its theme on at once; a
// theme neither free nor bought is offered through the panel's purchase button; closing
// falls back to the last theme the player owns and saves it.
class ThemePanel : public Panel {
  public:
    // Configured.
    engine::TemplateRef<ThemePreview> themePreviewPrefab;
    engine::Ref<engine::Object> themePreviewParent;
    engine::Ref<engine::Object> playButton;
    engine::Ref<MonetizeButton> monetizeButton;

    // The last theme seen here that the player may keep: free or bought.
    ThemePresetRef lastAvailableTheme;

    void Show() override;
    void Hide() override;
    void UpdateButtons();
    void OnThemeClick(ThemePreview& preview);
    void OnPurchaseComplete();

    bool IsOpen() const { return content && content->activeSelf(); }

  protected:
    void Awake() override;
};

}  // namespace game
