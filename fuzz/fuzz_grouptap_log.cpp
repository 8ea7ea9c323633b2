// Reads and replays group-tap game logs. A quarter of the inputs are log text as a server receives
// it: the verdict never crashes, and says why it refuses. The others build a log from the
// bytes (a board dealt from a seed or an odd stored one, taps on and off the board, moves that
// are no taps) and play it move by move beside the replay: every turn keeps what the rules
// promise (the group is connected equal bricks that walk into the tapped cell, the survivor
// grows, the score never falls, bricks fall straight down, a merge leaves the board full of
// new bricks in their range), the replay stops at the first move that is not legal, and it
// ends where the moves lead.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz/FuzzBytes.hpp"
#include "games/grouptap/rules/Rules.hpp"
#include "rules/GameLog.hpp"
#include "rules/Verify.hpp"

namespace {

namespace gt = game::rules::grouptap;
using game::Cell;
using game::rules::GameLog;
using game::rules::Json;
using game::rules::Verdict;

constexpr int kMaxSide = 7;
constexpr int kMaxMoves = 64;

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckVerdict(const Verdict& v) {
    Check(v.ok == v.reason.empty());
    Check(!v.ok || !v.badMove);
    Check(!v.badMove || *v.badMove == v.moves);
    Check(!game::rules::Describe(v).empty());
}

Json OddMove(fuzzing::Bytes& in, Cell size) {
    switch (in.Below(8)) {
        case 5:
            return Json::array({in.OddInt(), in.OddInt()});
        case 6:
            return Json::array({in.Below(3)});
        case 7:
            return in.Bit() ? Json("x") : Json::array({1.5, 0});
        default:
            // Mostly on the board, now and then just past its top or right edge.
            return Json::array({in.Below(size.x + 1), in.Below(size.y + 1)});
    }
}

void CheckTurn(const gt::State& before, const gt::Turn& turn) {
    const gt::State& after = turn.state;
    const Cell tap = turn.move.tap;
    Check(turn.score == after.score);
    Check(after.score >= before.score);
    if (!turn.Merged()) {
        Check(after == before);
        Check(turn.paths.empty() && turn.falls.empty() && turn.placed.empty() && !turn.coin);
        return;
    }
    const int number = before.board[tap];
    Check(turn.group.front() == tap && turn.group.size() >= gt::kGroupSize);
    Check(turn.paths.size() + 1 == turn.group.size());
    for (std::size_t i = 0; i < turn.paths.size(); ++i) {
        Check(before.board[turn.group[i + 1]] == number);
        Cell at = turn.group[i + 1];
        for (Cell next : turn.paths[i]) {
            Check(std::abs(next.x - at.x) + std::abs(next.y - at.y) == 1);
            Check(before.board[next] == number);
            at = next;
        }
        Check(at == tap);
    }
    Check(turn.grown == gt::Grown(number) && turn.grown > 1);
    for (const gt::Fall& f : turn.falls) Check(f.from.x == f.to.x && f.to.y <= f.from.y);
    for (const gt::Placement& p : turn.placed) Check(p.number >= 1 && p.number <= 5);
    for (int n : after.board) Check(n > 0);
    Check(turn.over == gt::IsOver(after));
}

void ReplayBuiltLog(fuzzing::Bytes& in) {
    // Short inputs still play: past their end every move is a tap at (0, 0).
    const int moves = kMaxMoves - in.Below(kMaxMoves + 1);
    gt::Config config;
    if (in.Bit()) config.size = {1 + in.Below(kMaxSide), 1 + in.Below(kMaxSide)};
    if (in.Bit()) config.coinProbability = static_cast<float>(in.Below(5)) / 4.0f;

    GameLog log;
    log.game = std::string(gt::kGameId);
    log.config = config.ToJson();
    log.seed = static_cast<std::uint64_t>(in.Word()) << 32 | in.Word();
    gt::State state;
    if (in.Bit()) {
        Json board = Json::array();
        const int cells = config.size.x * config.size.y + (in.Below(8) == 0 ? 1 : 0);
        for (int i = 0; i < cells; ++i) {
            if (in.Below(16) == 0)
                board.push_back("?");
            else
                board.push_back(in.Bit() ? in.OddInt() : 1 + in.Below(4));
        }
        log.start = Json{{"board", board}, {"score", in.OddInt()}};
        state = gt::State::FromJson(*log.start, config);
        state.random = game::rules::GameRandom(log.seed);
    } else {
        state = gt::Deal(config, log.seed);
    }

    std::optional<std::size_t> refused;
    for (int i = 0; i < moves; ++i) {
        log.moves.push_back(OddMove(in, config.size));
        if (refused) continue;
        const std::optional<gt::Move> move = gt::Move::FromJson(log.moves.back());
        if (!move || !gt::IsLegal(state, *move)) {
            refused = static_cast<std::size_t>(i);
            continue;
        }
        gt::Turn turn = gt::Apply(state, *move);
        CheckTurn(state, turn);
        state = std::move(turn.state);
    }

    gt::State end;
    const Verdict v = gt::ReplayAs(log, config, &end);
    CheckVerdict(v);
    Check(v.ok == !refused);
    Check(v.badMove == refused);
    Check(v.fromRecord == log.start.has_value());
    Check(end == state);
    Check(v.score == state.score);
    if (v.ok) Check(v.over == gt::IsOver(state));
    // The text of the log reads back to the same verdict; only the carousel's game is proved.
    const Verdict again = gt::ReplayAs(*GameLog::FromJson(log.ToJson()), config);
    Check(again.ok == v.ok && again.score == v.score && again.badMove == v.badMove);
    const Verdict proved = game::rules::Verify(log);
    CheckVerdict(proved);
    if (config == gt::Config{})
        Check(proved.ok == v.ok && proved.score == v.score);
    else
        Check(!proved.ok && !proved.badMove);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Bytes in(data, size);
    if (in.Below(4) == 3) {
        CheckVerdict(game::rules::Verify(in.Text(size)));
    } else {
        ReplayBuiltLog(in);
    }
    return 0;
}
