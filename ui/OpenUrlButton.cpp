/*
 * Connects the button on its own object, if there is one, to opening the configured url.
 */
#include "ui/OpenUrlButton.hpp"

#include "engine/Platform.hpp"
#include "engine/UI.hpp"

namespace game {

void OpenUrlButton::Start() {
    if (auto* button = GetComponent<engine::Button>()) button->onClick.Add(*this, [this] { OnClick(); });
}

void OpenUrlButton::OnClick() { engine::Platform::OpenURL(url); }

}  // namespace game
