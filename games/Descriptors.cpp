#include "games/Descriptors.hpp"

#include <map>

#include "games/falling/FallingDescriptor.hpp"
#include "games/figures/FiguresDescriptor.hpp"
#include "games/grouptap/GroupTapDescriptor.hpp"
#include "games/path/PathDescriptor.hpp"

namespace game {

GamePresetRef GameDescriptor::Preset() const {
    // Keyed by id: the selector compares presets by pointer across scene loads.
    static std::map<std::string, GamePresetRef> made;
    GamePresetRef& p = made[id];
    if (!p) {
        auto preset = std::make_shared<GamePreset>();
        preset->name = id;
        preset->price = price;
        preset->gamePrefab = gameTemplate();
        p = std::move(preset);
    }
    return p;
}

const std::vector<GameDescriptor>& Games() {
    static const std::vector<GameDescriptor> games = {
        HexPathDescriptor(), SquarePathDescriptor(), GroupTapDescriptor(),
        FallingDescriptor(), FiguresDescriptor(),
    };
    return games;
}

const GameDescriptor* DescriptorOf(const std::string& id) {
    for (const GameDescriptor& d : Games())
        if (d.id == id) return &d;
    return nullptr;
}

}  // namespace game
