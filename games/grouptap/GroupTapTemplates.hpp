#pragma once
#include "board/Cell.hpp"
#include "engine/Math.hpp"
#include "engine/Template.hpp"
#include "shell/BaseGameController.hpp"

namespace game {

// The scene values of a group-tap game. The defaults are the carousel's board: 5 x 5 cells of
// 100 on a 500 x 500 board a little below the middle of the 540 x 960 portrait screen, with
// room above for the title and counters and below for the buttons.
struct GroupTapSetup {
    Cell bricksCount{5, 5};
    engine::Vec2 boardSize{500, 500};
    // Offset of the board's centre from the centre of the screen.
    engine::Vec2 boardPosition{0, -20};
    float moveDuration = 0.08f;
    float coinProbability = 0.1f;
};

// A group-tap game: the controller on a full-screen root, the themed board with its size
// animator, the numbered bricks and the merge sound.
engine::TemplateRef<BaseGameController> GroupTapGameTemplate();
engine::TemplateRef<BaseGameController> GroupTapGameTemplate(const GroupTapSetup& setup);

}  // namespace game
