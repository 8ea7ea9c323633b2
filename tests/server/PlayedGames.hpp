#pragma once
// Real games played with a game's own rules, and their logs: the proofs a client sends.
#include <cstdint>
#include <string>
#include <vector>

#include "games/grouptap/rules/Rules.hpp"
#include "rules/GameLog.hpp"

namespace server_test {

struct PlayedGame {
    game::rules::GameLog log;
    // The score after each move; the last is the game's.
    std::vector<std::int64_t> scores;
    std::int64_t score() const { return scores.empty() ? 0 : scores.back(); }
    // The log of the game's first `moves` moves, as a client reports it while playing on.
    game::rules::GameLog Prefix(std::size_t moves) const {
        game::rules::GameLog p = log;
        p.moves.resize(moves);
        return p;
    }
};

// The group-tap game dealt from `seed`, always tapping the first group it finds, for at most
// `moves` taps or until it is over.
inline PlayedGame PlayTap(std::uint64_t seed, int moves) {
    namespace tap = game::rules::grouptap;
    const tap::Config config;
    tap::State state = tap::Deal(config, seed);
    PlayedGame g;
    g.log.game = std::string(tap::kGameId);
    g.log.config = config.ToJson();
    g.log.seed = seed;
    for (int i = 0; i < moves && !tap::IsOver(state); ++i) {
        game::Cell pick{-1, -1};
        for (int x = 0; x < state.board.width() && pick.x < 0; ++x)
            for (int y = 0; y < state.board.height() && pick.x < 0; ++y)
                if (tap::TappedGroup(state.board, {x, y}).size() >= tap::kGroupSize) pick = {x, y};
        const tap::Move move{pick};
        state = tap::Apply(state, move).state;
        g.log.moves.push_back(move.ToJson());
        g.scores.push_back(state.score);
    }
    return g;
}

// A score report's body.
inline std::string Report(std::int64_t score, const game::rules::GameLog& log) {
    return game::rules::Json{{"score", score}, {"log", log.ToJsonValue()}}.dump();
}

}  // namespace server_test
