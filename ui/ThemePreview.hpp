#pragma once
#include <vector>

#include "engine/Event.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"
#include "ui/ThemePreset.hpp"

namespace game {

// One theme in the theme panel: sample bricks and a board in the theme's own colours, what
// is still to pay for it, and a check mark on the current theme. A click on its button is
// reported through Click.
class ThemePreview : public engine::Component {
  public:
    ThemePreview() {
        Click.Add([](ThemePreview&) {});
    }

    // Configured.
    engine::Ref<engine::Button> button;
    std::vector<engine::Ref<engine::Image>> bricks;
    std::vector<engine::Ref<engine::Image>> background;
    engine::Ref<engine::Text> price;
    engine::Ref<engine::Image> ads;
    std::vector<engine::Ref<engine::Object>> checkMarks;
    // Optional: a coin beside a coin price, and the theme's name, both in its text colour.
    engine::Ref<engine::Image> coin;
    engine::Ref<engine::Text> title;

    // Holds a do-nothing listener from the start, so it is raised without a check.
    engine::Event<ThemePreview&> Click;

    const ThemePresetRef& Theme() const { return theme; }
    void SetTheme(ThemePresetRef value);
    // Redraws the preview; does nothing while no theme is set.
    void UpdateTheme();
    void OnClick();
    void OnThemeUpdate(const ThemePreset&) { UpdateTheme(); }

  protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

  private:
    ThemePresetRef theme;
    engine::Event<const ThemePreset&>::Handle changedHandle = 0;
    engine::Event<const ThemePreset&>::Handle purchasedHandle = 0;
};

}  // namespace game
