#include "games/falling/rules/Replay.hpp"

#include <string>
#include <utility>

namespace game::rules::falling {

Replayed Play(const Config& config, const GameLog& log) {
    Replayed out;
    Verdict& v = out.verdict;
    v.game = log.game;
    v.fromRecord = log.start.has_value();
    if (log.game != kGameId) {
        v.reason = "not a log of the game \"" + std::string(kGameId) + "\"";
        return out;
    }
    State& s = out.state;
    if (log.start) {
        std::string why;
        auto start = State::FromJson(config, *log.start, &why);
        if (!start) {
            v.reason = "the start is unusable: " + why;
            return out;
        }
        s = std::move(*start);
        s.random = GameRandom(log.seed);
    } else {
        s = Deal(config, log.seed);
    }
    v.score = s.score;
    for (std::size_t i = 0; i < log.moves.size(); ++i) {
        const auto move = Move::FromJson(log.moves[i]);
        std::string why = "not a move of this game, [x, y]";
        if (!move || !IsLegal(s, *move, &why)) {
            v.badMove = i;
            v.reason = std::move(why);
            return out;
        }
        s = std::move(Apply(s, *move).state);
        v.moves = i + 1;
        v.score = s.score;
    }
    v.ok = true;
    v.over = IsOver(s);
    return out;
}

Verdict Replay(const GameLog& log) {
    if (Config::FromJson(log.config) != Config::Standard()) {
        Verdict v;
        v.game = log.game;
        v.fromRecord = log.start.has_value();
        v.reason = "the config is not the game's own";
        return v;
    }
    return Play(Config::Standard(), log).verdict;
}

GameLog NewLog(const Config& config, std::uint64_t seed) {
    GameLog log;
    log.game = std::string(kGameId);
    log.config = config.ToJson();
    log.seed = seed;
    return log;
}

GameLog LogFrom(const State& start) {
    GameLog log = NewLog(start.config, start.random.State());
    log.start = start.ToJson();
    return log;
}

}  // namespace game::rules::falling
