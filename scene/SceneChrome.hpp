#pragma once
#include <nlohmann/json.hpp>

#include "core/shell/GameSelector.hpp"
#include "engine/UI.hpp"

namespace app {

// The app's chrome around the carousel: the theme and pause buttons beside the title, the
// theme panel, the pause screen (with the quit button where the app may quit) and the
// keyboard router. Built last, after the selector, so it draws over the board.
void BuildChrome(game::GameSelector& selector, engine::Button* soundButton);

// The driver's view of the chrome: "theme" (the current theme's name) and "panel" (the
// topmost open panel or overlay, "none" when nothing is open), plus "cursor" and "focus"
// when the keyboard points at a cell or a button.
void AddChromeState(nlohmann::ordered_json& state);

}  // namespace app
