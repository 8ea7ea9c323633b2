#pragma once
#include "games/GameDescriptor.hpp"

namespace game {

GameDescriptor FallingDescriptor();

}  // namespace game
