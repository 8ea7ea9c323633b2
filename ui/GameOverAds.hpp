#pragma once
#include "engine/Object.hpp"

namespace game {

// Marks the game-over panel for the scene; it has no behaviour.
class GameOverAds : public engine::Component {};

}  // namespace game
