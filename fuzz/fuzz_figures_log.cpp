// Reads and replays figure-game logs as a server would. From one first byte in four the rest
// is log text, verified as it is: never a crash, the same verdict twice, a refusal with its
// reason. Otherwise the bytes play a game with the rules (dealt from a seed or started from an
// odd stored board), choosing legal moves, arbitrary ones and malformed ones, and the log of
// it must verify exactly: accepted with the rules' own score and end when every move was
// legal, otherwise refused at the first move that was not, with the score before it; and the
// log's text reads back to the same verdict.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzBytes.hpp"
#include "games/figures/rules/Game.hpp"
#include "rules/GameLog.hpp"
#include "rules/Verify.hpp"

namespace {

namespace figures = game::rules::figures;
using game::Cell;
using game::rules::GameLog;
using game::rules::Json;
using game::rules::Verdict;

void Require(bool ok) {
    if (!ok) std::abort();
}

bool Same(const Verdict& a, const Verdict& b) {
    return a.ok == b.ok && a.game == b.game && a.moves == b.moves && a.score == b.score && a.over == b.over &&
           a.fromRecord == b.fromRecord && a.badMove == b.badMove && a.reason == b.reason;
}

void RawText(fuzzing::Bytes& in) {
    const std::string text = in.Text(in.left());
    const Verdict v = game::rules::Verify(text);
    Require(Same(v, game::rules::Verify(text)));
    Require(v.ok || !v.reason.empty());
    Require(!v.ok || v.game == figures::kGameId);
    Require(!game::rules::Describe(v).empty());
}

// A stored board of the game's size with odd values, and a tray of odd figures and turns.
Json OddStart(fuzzing::Bytes& in) {
    std::vector<int> field(100);
    const int density = in.Below(10);
    for (int& v : field) v = in.Below(10) < density ? (in.Bit() ? 1 : in.OddInt()) : 0;
    std::vector<int> shapes;
    std::vector<float> turns;
    for (int i = 0; i < 3; ++i) {
        shapes.push_back(in.Below(8) == 0 ? -1 - in.Below(5) : in.Below(11));
        turns.push_back(in.Below(8) == 0 ? in.RawFloat() : 90.f * static_cast<float>(in.Below(4)));
    }
    return {{"field", field}, {"score", in.OddInt()}, {"figures", shapes}, {"figureRotations", turns}};
}

void PlayedLog(fuzzing::Bytes& in) {
    GameLog log;
    log.game = std::string(figures::kGameId);
    log.config = figures::Config{}.ToJson();
    log.seed = static_cast<std::uint64_t>(in.Word()) << 32 | in.Word();
    figures::State s;
    if (in.Below(4) == 0) {
        log.start = OddStart(in);
        const std::optional<figures::State> start = figures::State::FromJson(*log.start, figures::Config{});
        if (!start) {
            const Verdict v = game::rules::Verify(log);
            Require(!v.ok && !v.badMove && v.fromRecord);
            return;
        }
        s = *start;
        s.random = game::rules::GameRandom(log.seed);
    } else {
        s = figures::Deal(figures::Config{}, log.seed);
    }

    std::optional<std::size_t> firstBad;
    std::int64_t scoreAtBad = 0;
    for (int n = in.Below(200); n > 0 && !in.empty(); --n) {
        Json move;
        bool legal = false;
        std::optional<figures::Move> m;
        switch (in.Below(8)) {
            case 0:  // anything on or near the board
                m = figures::Move{in.Below(5) - 1, {in.Below(14) - 2, in.Below(14) - 2}};
                break;
            case 1:  // not a move at all
                move = in.Bit() ? Json::array({in.Below(3), in.Below(10)}) : Json(in.OddInt());
                break;
            case 2:
                m = figures::Move{in.OddInt(), {in.OddInt(), in.OddInt()}};
                break;
            default: {  // one of the legal moves
                std::vector<figures::Move> moves;
                for (int slot = 0; slot < s.Slots(); ++slot)
                    for (Cell c : s.board.cells())
                        if (figures::IsLegal(s, {slot, c})) moves.push_back({slot, c});
                if (moves.empty()) break;
                m = moves[static_cast<std::size_t>(in.Word() % moves.size())];
            }
        }
        if (m) {
            move = m->ToJson();
            legal = figures::IsLegal(s, *m);
        }
        if (move.is_null()) continue;
        if (!legal && !firstBad) {
            firstBad = log.moves.size();
            scoreAtBad = s.score;
        }
        log.moves.push_back(move);
        if (!firstBad) {
            const figures::Turn t = figures::Apply(s, *m);
            // The stages add up to the new score, and a set is dealt again once it is used up.
            int waiting = 0;
            for (int f : s.figures) waiting += f >= 0;
            Require(t.state.score == figures::PlacementScore(s.score, t.placement));
            Require(t.dealt == (waiting == 1));
            s = t.state;
        }
    }

    const Verdict v = game::rules::Verify(log);
    Require(v.fromRecord == log.start.has_value());
    if (firstBad) {
        Require(!v.ok && v.badMove == firstBad && v.moves == *firstBad && v.score == scoreAtBad);
    } else {
        Require(v.ok && v.moves == log.moves.size() && v.score == s.score && v.over == figures::IsOver(s));
    }
    Require(Same(v, game::rules::Verify(log.ToJson())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Bytes in(data, size);
    if (in.Below(4) == 0)
        RawText(in);
    else
        PlayedLog(in);
    return 0;
}
