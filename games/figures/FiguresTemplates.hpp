#pragma once
#include "board/Cell.hpp"
#include "engine/Math.hpp"
#include "engine/Template.hpp"
#include "shell/BaseGameController.hpp"

namespace game {

// The scene values of the figure game. The defaults are the carousel's: a 10 x 10 board of
// 40-unit cells in the upper part of the 540 x 960 portrait screen, its top just under the
// counters, and the tray of three slots between the board and the paging row (which sits on
// the banner strip). A slot is four cells square at full scale and rests in the tray at
// trayScale, where every figure (four cells at most) clears both neighbours.
struct FiguresSetup {
    Cell bricksCount{10, 10};
    engine::Vec2 boardSize{400, 400};
    // Offsets of the board's and the tray's centres from the centre of the screen.
    engine::Vec2 boardPosition{0, 52};
    engine::Vec2 trayPosition{0, -276};
    int slots = 3;
    float slotSpacing = 175;
    float trayScale = 0.5f;
    // How far above the finger the lowest brick of a dragged figure is held. A figure pressed
    // anywhere in the tray and let go unmoved lifts to just under the board and is refused
    // there, instead of landing on the bottom row.
    float verticalOffset = 80;
    float coinProbability = 0.1f;
    bool sounds = true;
};

// A figure game: the controller and its keyboard play on a full-screen root, the themed
// board with its background tiles and drag-preview layer, the tray of slots, the figure
// bricks (plain coloured, no number), the landing and clearing sounds. The board and the
// tray share the size animation, so both shrink together.
engine::TemplateRef<BaseGameController> FiguresGameTemplate();
engine::TemplateRef<BaseGameController> FiguresGameTemplate(const FiguresSetup& setup);

}  // namespace game
