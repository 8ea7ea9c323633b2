#pragma once
#include "games/GameDescriptor.hpp"

namespace game {

// The two path games: the hexagonal board and the square one.
GameDescriptor HexPathDescriptor();
GameDescriptor SquarePathDescriptor();

}  // namespace game
