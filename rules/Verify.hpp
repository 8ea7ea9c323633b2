#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/GameLog.hpp"

namespace game::rules {

// What replaying a log with the rules alone found.
struct Verdict {
    // Every move was legal; the game stands at `score` after `moves` moves.
    bool ok = false;
    std::string game;
    std::size_t moves = 0;
    std::int64_t score = 0;
    bool over = false;
    // The log started from a stored board, not from a board its seed dealt.
    bool fromRecord = false;
    // When not ok: the first move that is not legal (counted from 0), if the log got that
    // far, and why.
    std::optional<std::size_t> badMove;
    std::string reason;
};

// Replays a log with its game's rules. Never throws; text that is not a log is refused with
// the reason.
Verdict Verify(std::string_view logText);
Verdict Verify(const GameLog& log);

// The verdict in a few lines for a person: the game, the moves, the score and whether it is
// over, or the first move that is not legal.
std::string Describe(const Verdict& v);

// The ids of the games Verify can replay, in its table's order.
std::vector<std::string_view> Games();

}  // namespace game::rules
