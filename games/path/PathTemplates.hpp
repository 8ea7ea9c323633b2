#pragma once
#include <functional>
#include <string>

#include "board/Cell.hpp"
#include "engine/Math.hpp"
#include "engine/Template.hpp"
#include "games/path/GameController.hpp"
#include "shell/BaseGameController.hpp"

namespace game {

// What a path-moving game template is built from. The root stretches over its parent (the
// 540 x 960 portrait screen); the board sits a little below the middle, the preview row just
// above it, leaving a band for the title and counters on top and the buttons below.
struct PathGameConfig {
    std::string name = "PathGame";
    Cell bricksCount{9, 9};
    bool hexagonal = false;
    engine::Vec2 boardSize{500, 500};
    engine::Vec2 boardOffset{0, -20};  // board centre from the root's centre
    float moveDuration = 0.06f;        // seconds per cell
    float coinProbability = 0.1f;
    int bricksToMerge = 4;
    int nextBricksCount = 3;
    bool sounds = true;
    bool noPathWarning = true;
    // Adds the controller to the root; null: GameController or GameControllerHexagonal.
    std::function<GameController*(engine::Object& root)> addController;
};

// A path-moving game: board with its background and size animator, the bricks and empty
// cells of shell/BrickTemplates (flat-topped hexagons on the hexagonal board), the preview
// row, the click, landing and merging sounds and the no-path warning.
engine::TemplateRef<GameController> PathGameTemplate(const PathGameConfig& config);

// The square game: 9 x 9 on a 500 x 500 board.
PathGameConfig SquarePathGameConfig();
// The hexagonal game: 9 columns of 8 regular hexagons on a 483 x 527 board, whose frame,
// with the side columns' overhang, is as wide as the square board's.
PathGameConfig HexPathGameConfig();

engine::TemplateRef<BaseGameController> SquarePathGameTemplate();
engine::TemplateRef<BaseGameController> HexPathGameTemplate();

}  // namespace game
