#include "games/falling/input/StandaloneInputController.hpp"

#include "engine/Engine.hpp"
#include "engine/Input.hpp"
#include "engine/Time.hpp"

namespace game {

void StandaloneInputController::Update() {
    // Frozen game time means the board is covered (locked, minimized or paused): the keys
    // then belong to what covers it, and a pointer could not reach the board either.
    if (engine::Time::timeScale() <= 0) return;
    if (engine::Input::GetKeyDown(engine::Key::Left)) OnLeft();
    if (engine::Input::GetKeyDown(engine::Key::Right)) OnRight();
    if (engine::Input::GetKeyDown(engine::Key::Down)) OnDown();
}

}  // namespace game
