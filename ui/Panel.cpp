/*
 * Lets the toggle drive the content: its value change calls Show or Hide. The hide buttons never
 * touch the content themselves; they switch the toggle off and rely on its change event.
 */
#include "ui/Panel.hpp"

namespace game {

void Panel::Awake() {
    if (showToggle) showToggle->onValueChanged.Add(*this, [this](bool on) { OnOptionsToggleClick(on); });
    for (auto& button : hideButtons)
        if (button)
            button->onClick.Add(*this, [this] {
                if (showToggle) showToggle->SetIsOn(false);
            });
}

void Panel::Show() {
    if (content) content->SetActive(true);
}

void Panel::Hide() {
    if (content) content->SetActive(false);
}

void Panel::OnOptionsToggleClick(bool value) {
    if (value)
        Show();
    else
        Hide();
}

}  // namespace game
