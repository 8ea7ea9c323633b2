/*
 * Sets the global time scale without saving the value it replaces.
 */
#include "ui/Pause.hpp"

#include "engine/Time.hpp"

namespace game {

void Pause::OnEnable() { engine::Time::setTimeScale(0); }

void Pause::OnDisable() { engine::Time::setTimeScale(1); }

}  // namespace game
