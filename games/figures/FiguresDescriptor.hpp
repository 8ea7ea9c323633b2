#pragma once
#include "games/GameDescriptor.hpp"

namespace game {

GameDescriptor FiguresDescriptor();

}  // namespace game
