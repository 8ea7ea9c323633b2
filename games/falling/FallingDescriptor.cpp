#include "games/falling/FallingDescriptor.hpp"

#include "games/falling/FallingTemplates.hpp"
#include "games/falling/GameController_2048Bricks.hpp"
#include "games/falling/input/PointerInputController.hpp"

namespace game {

GameDescriptor FallingDescriptor() {
    GameDescriptor d;
    d.id = "falling";
    d.title = "Drop Merge";
    d.price = Price{PriceType::Coins, 200};
    d.gameTemplate = [] { return FallingGameTemplate(); };
    d.helpClip = "help falling";
    d.helpCaption = "Steer the falling brick: equal ones it meets merge.";
    // The framed board, the swipe area over it, and the NEXT box (beside the board, wide).
    d.parts = [](BaseGameController& game) {
        std::vector<GamePart> parts;
        if (game.fieldTransform && game.fieldTransform->parent())
            parts.push_back({game.fieldTransform->parent(), GamePart::Side::Board});
        auto* falling = dynamic_cast<GameController_2048Bricks*>(&game);
        if (!falling) return parts;
        if (falling->inputController)
            parts.push_back({&falling->inputController->object(), GamePart::Side::Board});
        if (falling->nextBrickPoint && falling->nextBrickPoint->parent())
            parts.push_back({falling->nextBrickPoint->parent(), GamePart::Side::Beside});
        return parts;
    };
    return d;
}

}  // namespace game
