#pragma once
#include "games/GameDescriptor.hpp"

namespace game {

GameDescriptor GroupTapDescriptor();

}  // namespace game
