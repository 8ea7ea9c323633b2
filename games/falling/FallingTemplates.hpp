#pragma once
#include "board/Cell.hpp"
#include "engine/Math.hpp"
#include "engine/Template.hpp"
#include "games/falling/GameController_2048Bricks.hpp"
#include "shell/BaseGameController.hpp"

namespace game {

// The scene values of a falling-bricks game. The defaults are the carousel's board: 5 columns
// of 8 rows in cells of 62, a tall board left of the middle of the 540 x 960 portrait screen
// with the preview of the next brick in the band to its right, steered by swipes and the
// arrow keys.
struct FallingSetup {
    Cell bricksCount{5, 8};
    engine::Vec2 boardSize{310, 496};
    // Offset of the board's centre from the centre of the screen.
    engine::Vec2 boardPosition{-50, -30};
    // Offset of the preview's centre from the centre of the screen.
    engine::Vec2 previewPosition{199, 150};
    GameController_2048Bricks::Controls controls = GameController_2048Bricks::Controls::Swipe;
    float fallSpeed = 20;
    float moveDuration = 0.08f;
    float coinProbability = 0.1f;
    bool sounds = true;
};

// A falling-bricks game: the controller and the arrow-key input on a full-screen root, the
// themed board with its size animator, the column touch areas of tap mode under the bricks,
// the swipe area over the board, the preview panel and the landing and merge sounds.
engine::TemplateRef<BaseGameController> FallingGameTemplate();
engine::TemplateRef<BaseGameController> FallingGameTemplate(const FallingSetup& setup);

}  // namespace game
