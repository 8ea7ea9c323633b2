#pragma once
// The soak: every game of the carousel played by its bot through the real scene, with
// purchases, videos and theme visits between turns, and the checks after every turn.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/soak/Bots.hpp"
#include "tools/soak/Scenarios.hpp"
#include "tools/soak/Table.hpp"

namespace tools::soak {

// What a check saw wrong.
struct Finding {
    std::string game;
    long turn = 0;
    std::string what;
};

struct Options {
    std::uint64_t seed = 1;
    long turnsPerGame = 300;
    long reopenEvery = 1000;  // turns over all games
    std::vector<GameBot> bots = DefaultBots();
    std::vector<SideAction> sideActions = DefaultSideActions();
    // Coins stored before the first start (coins near the int limit try the saturation).
    std::optional<int> startCoins;
    // Called after every 1,000 turns over all games (figures, memory).
    std::function<void(long turns)> progress;
};

struct Report {
    std::map<std::string, long> turns;   // settled turns per game
    std::map<std::string, long> games;   // games started per game (restarts, game overs)
    std::map<std::string, long> noMove;  // fresh boards started as the bot found no move
    long reopened = 0;                   // times the store was closed and read back
    long purchases = 0;
    Counts counts;
    std::vector<Finding> findings;
    std::vector<std::string> unplayed;  // games in the carousel with no bot
    long findingsDropped = 0;           // beyond the first 100
};

// Plays every game of the carousel that has a bot, `turnsPerGame` settled turns each, in
// runs of a few turns between pages, buying locked games with coins (key C and videos for
// coins) or rewarded videos, restarting now and then; checks the invariants after every turn
// and the store against memory every `reopenEvery` turns.
Report Run(const std::filesystem::path& dataDir, const Options& options);

}  // namespace tools::soak
