#pragma once
// A bot per game: how it plays a turn and what it checks of its game after one.
#include <functional>
#include <string>
#include <vector>

#include "tools/soak/Table.hpp"

namespace tools::soak {

// One game's bot and invariants; the figure game, theme try-ons and rewarded videos add
// their own.
struct GameBot {
    std::string id;  // the carousel id it plays
    // Plays one turn on the shown, unlocked, running game; false when it found no move.
    std::function<bool(Table&)> turn;
    // Whether a number may stand on a cell of this game's board (0 is an empty cell).
    std::function<bool(int)> validNumber;
    // Game-specific checks after a settled turn; each failure is returned as a sentence.
    std::function<std::vector<std::string>(Table&)> check;
    // Where the bot sees every move there is: what it means that it found none while the
    // game goes on; empty where its tries can miss (random cells).
    std::string noMoveFinding;
};

// The built-in bots: the path and hex games, the group-tap game, the falling-bricks game and
// the figure game.
std::vector<GameBot> DefaultBots();

}  // namespace tools::soak
