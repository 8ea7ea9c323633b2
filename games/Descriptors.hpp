#pragma once
#include <string>
#include <vector>

#include "games/GameDescriptor.hpp"

namespace game {

// The games in carousel order, one line each in Descriptors.cpp. Index 1 is shown at every
// start and is free.
const std::vector<GameDescriptor>& Games();

// The descriptor of the game with id `id`; null for an unknown id.
const GameDescriptor* DescriptorOf(const std::string& id);

}  // namespace game
