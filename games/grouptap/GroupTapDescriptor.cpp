#include "games/grouptap/GroupTapDescriptor.hpp"

#include "games/grouptap/GroupTapTemplates.hpp"

namespace game {

GameDescriptor GroupTapDescriptor() {
    GameDescriptor d;
    d.id = "tap";
    d.title = "Tap Eleven";
    d.price = Price{PriceType::Ads, 1};
    d.gameTemplate = [] { return GroupTapGameTemplate(); };
    d.helpClip = "help tap";
    d.helpCaption = "Tap a group of equal bricks: it merges, one higher.";
    // The framed board around the cells.
    d.parts = [](BaseGameController& game) {
        std::vector<GamePart> parts;
        if (game.fieldTransform && game.fieldTransform->parent())
            parts.push_back({game.fieldTransform->parent(), GamePart::Side::Board});
        return parts;
    };
    return d;
}

}  // namespace game
