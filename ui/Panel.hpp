#pragma once
#include <vector>

#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"

namespace game {

// A panel opened and closed by a toggle; its hide buttons switch the toggle off, so the
// toggle always tells whether the panel is open.
class Panel : public engine::Component {
  public:
    // Configured.
    engine::Ref<engine::Toggle> showToggle;
    std::vector<engine::Ref<engine::Button>> hideButtons;
    engine::Ref<engine::Object> content;

    virtual void Show();
    virtual void Hide();
    void OnOptionsToggleClick(bool value);

  protected:
    void Awake() override;
};

}  // namespace game
