#pragma once
// What the soak checks between turns, apart from each game's own checks (in its bot): the
// board, the saved board, the scores and coins and their counters, a locked game's price,
// and the store read back from disk.
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tools/soak/Bots.hpp"
#include "ui/Price.hpp"

namespace tools::soak {

// The scores a game showed last, so that neither falls within a game.
struct Scores {
    int score = 0, top = 0;
};

// After a settled turn of `bot`'s game, from the driver's `state`: every number on the board
// is one the game makes, the saved board is the live one (empty once the game is over: then
// `ended` is set), its log replays to the score shown, scores never fall and the best is never
// below the score, coins are never
// negative, and the counters read what the records hold.
std::vector<std::string> TurnChecks(const GameBot& bot, const Json& state, Scores& last, bool& ended);

// The locked game's label: the price less the stored progress, with the coin or the video.
std::vector<std::string> PriceChecks(const std::string& id, const game::Price& price);

// What the run holds in memory before it closes the store: every stored value, the coins
// and each game's score, best and board.
struct Held {
    nlohmann::json store;
    int coins = 0;
    std::map<std::string, Json> records;
};
Held HeldNow(const std::vector<GameBot>& bots);

// The store read back from disk in `dir` against what the run held: every key back as it
// was and no other, the coins and each game's record. Each finding names its game (`shown`
// for the store as a whole).
std::vector<std::pair<std::string, std::string>> DiskChecks(const std::filesystem::path& dir,
                                                            const Held& held, const std::string& shown);

}  // namespace tools::soak
