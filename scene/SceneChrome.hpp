#pragma once
// The chrome around the board: the top bar (coins, restart, sound), the lock plate of a
// locked game with its purchase buttons, the game-over strip, the title row's theme and
// pause buttons, and the keyboard router.
#include <nlohmann/json.hpp>

#include "engine/UI.hpp"
#include "shell/GameSelector.hpp"
#include "ui/MonetizeButton.hpp"
#include "ui/PriceLabel.hpp"

namespace scene {

// The top bar: the coin count on the left, restart and sound on the right.
struct TopBar {
    engine::Button* sound = nullptr;
    engine::Object* restart = nullptr;
};
TopBar BuildTopBar();

// The price of a locked game and its purchase buttons, both hidden.
struct LockPlate {
    game::PriceLabel* price = nullptr;
    game::MonetizeButton* purchase = nullptr;
};
LockPlate BuildLockPlate();

// The game-over strip, hidden: it names what ended the game and starts a new one.
engine::Object* BuildGameOver();

// The strip that offers to take a restart back, shown a few seconds after one.
engine::Object* BuildRestartUndo();

// The theme and pause buttons beside the title, the theme panel, the pause screen and the
// keyboard router. Built last, after the selector, so it draws over the board.
void BuildChrome(game::GameSelector& selector, engine::Button* soundButton);

// The driver's view of the chrome: "theme" (the current theme's name) and "panel" (the
// topmost open panel or overlay, "none" when nothing is open), plus "cursor" and "focus"
// when the keyboard points at a cell or a button.
void AddChromeState(nlohmann::ordered_json& state);

}  // namespace scene
