// Replaying a 1,000-move log of the path-moving game with the rules alone, as a server proves
// a score: on the square and the hexagonal board, from the parsed log and from its text.
// The logs are played beforehand, untimed, by a bot that looks one whole turn ahead (drops
// included) and keeps the board as empty as it can, so that a game lasts 1,000 moves.
//
//   bench_path_replay [benchmark flags]     (reports mean, median and spread of 10 runs)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "games/path/rules/Game.hpp"
#include "rules/Verify.hpp"

namespace {

namespace path = game::rules::path;
using game::Cell;

constexpr std::size_t kMoves = 1000;

int EqualNeighbours(const path::State& s) {
    int pairs = 0;
    for (Cell c : s.board.cells())
        if (s.board[c] != 0)
            for (Cell n : path::Neighbours(c, s.board.size(), s.config.shape))
                pairs += s.board[n] == s.board[c];
    return pairs;
}

// A log of kMoves moves of one game of `config`, the first seed from `seed` on whose game lasts
// that long; empty when none does.
game::rules::GameLog PlayedLog(const path::Config& config, std::uint64_t seed) {
    for (std::uint64_t tries = 0; tries < 20; ++tries, ++seed) {
        game::rules::GameLog log;
        log.game = path::GameId(config.shape);
        log.config = config.ToJson();
        log.seed = seed;
        path::State s = path::Deal(config, seed);
        while (log.moves.size() < kMoves && !path::IsOver(s)) {
            long best = -1;
            path::Move bestMove{};
            path::State next;
            for (Cell from : s.board.cells()) {
                if (s.board[from] == 0) continue;
                for (Cell to : path::ReachableCells(s.board, from, config.shape)) {
                    path::Turn t = path::Apply(s, {from, to});
                    long empty = 0;
                    for (int n : t.state.board) empty += n == 0;
                    const long value = empty * 100 + EqualNeighbours(t.state);
                    if (value > best) {
                        best = value;
                        bestMove = {from, to};
                        next = std::move(t.state);
                    }
                }
            }
            log.moves.push_back(bestMove.ToJson());
            s = std::move(next);
        }
        if (log.moves.size() == kMoves) return log;
    }
    return {};
}

const game::rules::GameLog& Log(bool hexagonal) {
    static const game::rules::GameLog square = PlayedLog(path::SquareConfig(), 1);
    static const game::rules::GameLog hex = PlayedLog(path::HexConfig(), 1);
    return hexagonal ? hex : square;
}

void Replay(benchmark::State& state, bool hexagonal, bool fromText) {
    const game::rules::GameLog& log = Log(hexagonal);
    if (log.moves.size() != kMoves) {
        state.SkipWithError("no game of the bot lasted 1,000 moves");
        return;
    }
    const std::string text = log.ToJson();
    std::int64_t score = -1;
    for (auto _ : state) {
        const game::rules::Verdict v = fromText ? game::rules::Verify(text) : game::rules::Verify(log);
        if (!v.ok || v.moves != kMoves) {
            state.SkipWithError(("the log did not replay: " + game::rules::Describe(v)).c_str());
            break;
        }
        score = v.score;
        benchmark::DoNotOptimize(score);
    }
    state.counters["score"] = static_cast<double>(score);
    state.counters["bytes"] = static_cast<double>(text.size());
}

void SquareLog(benchmark::State& state) { Replay(state, false, false); }
void HexLog(benchmark::State& state) { Replay(state, true, false); }
void SquareLogText(benchmark::State& state) { Replay(state, false, true); }
void HexLogText(benchmark::State& state) { Replay(state, true, true); }

BENCHMARK(SquareLog)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(HexLog)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(SquareLogText)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(HexLogText)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
