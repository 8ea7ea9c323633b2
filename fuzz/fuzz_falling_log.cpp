// Reads and replays falling-bricks game logs. The first byte picks the form: any text as a log
// (never a throw, and a verdict that reads the same twice), or a log built from the bytes: a
// seed or a stored start of any board, then landings that are mostly ones the falling brick
// can reach and now and then any cell or no move at all. A built log goes out as text and
// back; it must be proved to the score its own play reached, or refused exactly at its first
// landing that the brick could not make, with the state never breaking the rules' promises
// (resting bricks stay positive, the score never falls, a game that is over takes no move).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/Cell.hpp"
#include "fuzz/FuzzBytes.hpp"
#include "fuzz/FuzzGame.hpp"
#include "games/falling/rules/Game.hpp"
#include "games/falling/rules/Replay.hpp"
#include "rules/GameLog.hpp"
#include "rules/Verify.hpp"

namespace {

namespace rules = game::rules::falling;
using game::Cell;
using game::rules::Json;

constexpr std::size_t kMaxMoves = 48;

bool Contains(const std::vector<Cell>& cells, Cell c) {
    return std::find(cells.begin(), cells.end(), c) != cells.end();
}

void TextLog(fuzzing::Bytes& in) {
    const std::string text = in.Text(in.left());
    const game::rules::Verdict v = game::rules::Verify(text);
    const game::rules::Verdict again = game::rules::Verify(text);
    Require(v.ok == again.ok && v.score == again.score && v.moves == again.moves &&
            v.badMove == again.badMove);
    Require(!game::rules::Describe(v).empty());
    if (v.ok) Require(!v.badMove && v.reason.empty());
    if (v.badMove) Require(!v.ok && v.moves == *v.badMove);
}

// Any board of the standard size: stacked columns or bricks anywhere, with odd numbers.
rules::State StoredStart(fuzzing::Bytes& in) {
    const rules::Config config = rules::Config::Standard();
    game::Grid<int> field(config.bricksCount);
    const bool anywhere = in.Bit();
    for (int x = 0; x < field.width(); ++x) {
        const int height = in.Below(field.height() + 1);
        for (int y = 0; y < field.height(); ++y) {
            const bool brick = anywhere ? in.Below(3) == 0 : y < height;
            if (brick) field(x, y) = in.Bit() ? 2 << in.Below(4) : std::max(1, in.OddInt());
        }
    }
    const Cell current{in.Below(field.width() + 2) - 1, in.Below(field.height() + 2) - 1};
    const int next = in.Bit() ? 2 << in.Below(4) : in.OddInt();
    const int score = in.Bit() ? in.Below(1000) : in.OddInt();
    return rules::Restore(config, field, current, next, score, in.Word());
}

void BuiltLog(fuzzing::Bytes& in) {
    const rules::Config config = rules::Config::Standard();
    rules::State s;
    game::rules::GameLog log;
    if (in.Bit()) {
        s = StoredStart(in);
        log = rules::LogFrom(s);
    } else {
        const std::uint64_t seed = std::uint64_t{in.Word()} << 32 | in.Word();
        s = rules::Deal(config, seed);
        log = rules::NewLog(config, seed);
    }
    // Where the log must be refused, if anywhere.
    std::optional<std::size_t> refusedAt;
    while (log.moves.size() < kMaxMoves && !in.empty()) {
        const std::vector<Cell> landings = rules::Landings(s);
        Require(landings.empty() == rules::IsOver(s));
        const int kind = in.Below(16);
        if (kind == 0) {
            log.moves.push_back(in.Bit() ? Json("left") : Json::array({in.OddInt()}));
            refusedAt = refusedAt.value_or(log.moves.size() - 1);
            break;
        }
        Cell at;
        if (kind == 1 || landings.empty()) {
            at = {in.Below(s.board.width() + 2) - 1, in.Below(s.board.height() + 2) - 1};
        } else {
            at = landings[static_cast<std::size_t>(in.Below(static_cast<int>(landings.size())))];
        }
        log.moves.push_back(rules::Move{at}.ToJson());
        const bool legal = rules::IsLegal(s, rules::Move{at});
        Require(legal == Contains(landings, at));
        if (!legal) {
            refusedAt = log.moves.size() - 1;
            break;
        }
        const int before = s.score;
        s = rules::Apply(s, rules::Move{at}).state;
        Require(s.score >= before);
        for (int v : s.board) Require(v >= 0);
    }

    const game::rules::Verdict v = game::rules::Verify(log.ToJson());
    Require(v.fromRecord == log.start.has_value());
    if (refusedAt) {
        Require(!v.ok && v.badMove && *v.badMove == *refusedAt && v.moves == *refusedAt);
    } else {
        Require(v.ok && v.moves == log.moves.size());
        Require(v.score == s.score && v.over == rules::IsOver(s));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Bytes in(data, size);
    if (in.Below(4) == 0)
        TextLog(in);
    else
        BuiltLog(in);
    return 0;
}
