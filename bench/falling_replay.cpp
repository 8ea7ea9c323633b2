// Proving a falling-bricks game with the rules alone: a 1,000-landing log of the carousel's
// game replayed from its parsed form, and verified from its text as a server receives it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "games/falling/rules/Game.hpp"
#include "games/falling/rules/Replay.hpp"
#include "rules/Verify.hpp"

namespace {

namespace rules = game::rules::falling;

constexpr std::size_t kMoves = 1000;

// A long game: every landing is the one that scores most, the lowest of those first. Fewer
// moves when some seed's game ends before.
game::rules::GameLog LongGame(std::uint64_t seed) {
    const rules::Config config = rules::Config::Standard();
    game::rules::GameLog log = rules::NewLog(config, seed);
    rules::State s = rules::Deal(config, seed);
    while (log.moves.size() < kMoves && !rules::IsOver(s)) {
        rules::Turn best;
        bool first = true;
        for (game::Cell c : rules::Landings(s)) {
            rules::Turn t = rules::Apply(s, rules::Move{c});
            if (first || t.state.score > best.state.score ||
                (t.state.score == best.state.score && c.y < best.landed.y)) {
                best = std::move(t);
                first = false;
            }
        }
        log.moves.push_back(rules::Move{best.landed}.ToJson());
        s = std::move(best.state);
    }
    return log;
}

game::rules::GameLog ThousandMoves(benchmark::State& state) {
    for (std::uint64_t seed = 1; seed < 50; ++seed) {
        game::rules::GameLog log = LongGame(seed);
        if (log.moves.size() == kMoves) return log;
    }
    state.SkipWithError("no game lasted 1,000 landings");
    return {};
}

void FallingReplayThousandMoves(benchmark::State& state) {
    const game::rules::GameLog log = ThousandMoves(state);
    for (auto _ : state) {
        const game::rules::Verdict v = game::rules::Verify(log);
        if (!v.ok || v.moves != kMoves) state.SkipWithError("the log was refused");
        benchmark::DoNotOptimize(v.score);
    }
}
BENCHMARK(FallingReplayThousandMoves)->Unit(benchmark::kMillisecond);

void FallingVerifyThousandMovesText(benchmark::State& state) {
    const std::string text = ThousandMoves(state).ToJson();
    for (auto _ : state) {
        const game::rules::Verdict v = game::rules::Verify(text);
        if (!v.ok || v.moves != kMoves) state.SkipWithError("the log was refused");
        benchmark::DoNotOptimize(v.score);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(FallingVerifyThousandMovesText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
