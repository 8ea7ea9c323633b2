#include "games/figures/FiguresDescriptor.hpp"

#include "games/figures/FigureController.hpp"
#include "games/figures/FiguresTemplates.hpp"
#include "games/figures/GameController1010.hpp"

namespace game {

GameDescriptor FiguresDescriptor() {
    GameDescriptor d;
    d.id = "figures";
    d.title = "Figure Fit";
    d.price = Price{PriceType::Ads, 1};
    d.gameTemplate = [] { return FiguresGameTemplate(); };
    d.helpClip = "help figures";
    d.helpCaption = "Drag figures onto the board: full lines clear.";
    // The framed board and the tray of figures under it (beside it, the column's width, wide).
    d.parts = [](BaseGameController& game) {
        std::vector<GamePart> parts;
        if (game.fieldTransform && game.fieldTransform->parent())
            parts.push_back({game.fieldTransform->parent(), GamePart::Side::Board});
        auto* figures = dynamic_cast<GameController1010*>(&game);
        if (figures && !figures->figureControllers.empty() && figures->figureControllers.front())
            if (engine::Object* tray = figures->figureControllers.front()->object().parent())
                parts.push_back({tray, GamePart::Side::Beside, true});
        return parts;
    };
    return d;
}

}  // namespace game
