#include "games/path/PathDescriptor.hpp"

#include "games/path/GameController.hpp"
#include "games/path/NoPathWarning.hpp"
#include "games/path/PathTemplates.hpp"

namespace game {
namespace {

// The board, the warning over it and the preview row above it (beside it, wide).
std::vector<GamePart> PathParts(BaseGameController& game) {
    std::vector<GamePart> parts;
    if (game.fieldTransform) parts.push_back({game.fieldTransform.get(), GamePart::Side::Board});
    if (auto* warning = game.object().GetComponentInChildren<NoPathWarning>(true))
        parts.push_back({&warning->object(), GamePart::Side::Board});
    if (auto* path = dynamic_cast<GameController*>(&game); path && path->nextBricksParent)
        parts.push_back({path->nextBricksParent.get(), GamePart::Side::Beside});
    return parts;
}

}  // namespace

GameDescriptor HexPathDescriptor() {
    GameDescriptor d;
    d.id = "hex";
    d.title = "Hex Merge";
    d.price = Price{PriceType::Coins, 150};
    d.gameTemplate = [] { return HexPathGameTemplate(); };
    d.helpClip = "help hex";
    d.helpCaption = "Each cell touches six: four alike that touch merge.";
    d.parts = PathParts;
    return d;
}

GameDescriptor SquarePathDescriptor() {
    GameDescriptor d;
    d.id = "path";
    d.title = "Path Merge";
    d.price = Price{PriceType::Coins, 0};
    d.gameTemplate = [] { return SquarePathGameTemplate(); };
    d.helpClip = "tutorial";  // the first start's tutorial shows this game
    d.helpCaption = "Send a brick along a free path: four alike merge.";
    d.parts = PathParts;
    return d;
}

}  // namespace game
