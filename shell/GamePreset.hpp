#pragma once
#include <memory>
#include <string>

#include "engine/Template.hpp"
#include "shell/BaseGameController.hpp"
#include "ui/Price.hpp"

namespace game {

// One game of the carousel. Its name is the game's id: the name of the created controller,
// the key of its saved state, the current game id and its item id when bought.
struct GamePreset {
    std::string name;
    Price price;  // a value below 1 means the game is free
    engine::TemplateRef<BaseGameController> gamePrefab;
};

using GamePresetRef = std::shared_ptr<const GamePreset>;

}  // namespace game
