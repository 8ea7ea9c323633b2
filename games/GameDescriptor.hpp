#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.hpp"
#include "engine/Template.hpp"
#include "shell/BaseGameController.hpp"
#include "shell/GamePreset.hpp"
#include "ui/Price.hpp"

namespace game {

// A piece of a built game that the screen's shape moves: on the board's side (the board,
// what lies over it) or in the column beside the board when the screen is wide (previews,
// the tray). Upright, every piece stays where the game's template built it.
struct GamePart {
    enum class Side { Board, Beside };
    engine::Object* object = nullptr;
    Side side = Side::Board;
    // Wide, the piece takes the column's width (a tray of several slots).
    bool columnWide = false;
};

// Everything the rest of the program knows about one game: the carousel, the help screen,
// the arrangement of the screen and the soak read it here, and nowhere else.
struct GameDescriptor {
    // The game's id: the name of its controller object, the key of its saved state and its
    // item id when bought. Never change one that has shipped.
    std::string id;
    std::string title;  // what the player reads over the board
    Price price;        // below 1: free
    std::function<engine::TemplateRef<BaseGameController>()> gameTemplate;
    // The help screen's clip (the name of a drawn clip) and its rule in one line.
    std::string helpClip;
    std::string helpCaption;
    // The pieces of a game built from the template, board pieces first: the first one is the
    // board whose size the arrangement fits to the screen.
    std::function<std::vector<GamePart>(BaseGameController&)> parts;

    // The selector's preset: id, price and template, made once.
    GamePresetRef Preset() const;
};

}  // namespace game
