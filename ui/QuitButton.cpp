/*
 * Start subscribes OnClick to the sibling button's click, if there is one, and OnClick quits.
 */
#include "ui/QuitButton.hpp"

#include "engine/Platform.hpp"
#include "engine/UI.hpp"

namespace game {

void QuitButton::Start() {
    if (auto* button = GetComponent<engine::Button>()) button->onClick.Add(*this, [this] { OnClick(); });
}

void QuitButton::OnClick() { engine::Platform::Quit(); }

}  // namespace game
