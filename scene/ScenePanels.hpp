#pragma once
// The panels over the scene: the theme panel and the pause screen.
#include "engine/Engine.hpp"
#include "engine/UI.hpp"
#include "shell/GameSelector.hpp"

namespace scene {

// The theme panel, opened by `themeButton`. Its root holds the open/closed toggle; the content
// is what shows, and the board shrinks under it.
void BuildThemePanel(game::GameSelector& selector, engine::Button* themeButton);

// The pause screen: freezes game time while shown, with the quit button where the app may
// quit. Hidden.
engine::Object* BuildPauseScreen();

}  // namespace scene
