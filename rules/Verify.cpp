#include "rules/Verify.hpp"

#include <utility>

#include "games/falling/rules/Replay.hpp"
#include "games/figures/rules/Game.hpp"
#include "games/grouptap/rules/Rules.hpp"
#include "games/path/rules/Game.hpp"

namespace game::rules {
namespace {

using Replay = Verdict (*)(const GameLog&);

// Every game that keeps a log: its id and the replay of its rules. A new game adds a line.
const std::pair<std::string_view, Replay> kGames[] = {
    {"path", &path::Replay},
    {"hex", &path::Replay},
    {grouptap::kGameId, &grouptap::Replay},
    {falling::kGameId, &falling::Replay},
    {figures::kGameId, &figures::Replay},
};

}  // namespace

Verdict Verify(const GameLog& log) {
    for (const auto& [id, replay] : kGames)
        if (id == log.game) return replay(log);
    Verdict v;
    v.game = log.game;
    v.reason = "no game is called \"" + log.game + "\"";
    return v;
}

Verdict Verify(std::string_view logText) {
    std::string why;
    auto log = GameLog::FromJson(logText, &why);
    if (!log) {
        Verdict v;
        v.reason = why;
        return v;
    }
    return Verify(*log);
}

std::string Describe(const Verdict& v) {
    std::string out = "game: " + v.game + "\n";
    out += "moves: " + std::to_string(v.moves) + "\n";
    out += "score: " + std::to_string(v.score) + "\n";
    if (v.fromRecord) out += "start: a stored board, not a dealt one\n";
    if (v.ok) {
        out += std::string("over: ") + (v.over ? "yes" : "no") + "\n";
    } else if (v.badMove) {
        out += "refused: move " + std::to_string(*v.badMove + 1) + " is not legal: " + v.reason + "\n";
    } else {
        out += "refused: " + v.reason + "\n";
    }
    return out;
}

std::vector<std::string_view> Games() {
    std::vector<std::string_view> ids;
    for (const auto& entry : kGames) ids.push_back(entry.first);
    return ids;
}

}  // namespace game::rules
