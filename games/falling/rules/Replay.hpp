#pragma once
#include <string_view>

#include "games/falling/rules/Game.hpp"
#include "rules/GameLog.hpp"
#include "rules/Verify.hpp"

namespace game::rules::falling {

// The game's id in the carousel, its records and its logs.
inline constexpr std::string_view kGameId = "falling";

// A log played through, and the state it ends in (its last legal one when refused).
struct Replayed {
    Verdict verdict;
    State state;
};

// Plays a log of this game on `config`, whatever it is: the controller rebuilds its own games,
// test boards included.
Replayed Play(const Config& config, const GameLog& log);
// Proves a log of the carousel's game: a log of any other config is refused.
Verdict Replay(const GameLog& log);

// The log of a game dealt from `seed`, and of one that starts from a stored state.
GameLog NewLog(const Config& config, std::uint64_t seed);
GameLog LogFrom(const State& start);

}  // namespace game::rules::falling
