// The figure game's log replayed with the rules alone, as a server proves a score: a game of
// 1,000 placements, read from its text and played through.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>

#include "games/figures/rules/Game.hpp"
#include "rules/Verify.hpp"

namespace {

namespace figures = game::rules::figures;
using game::Cell;

// How cramped a board is: its bricks, its free cells walled in on every side (only a single
// fills them), less the places where the largest figures (a bar of four either way, a square)
// still fit, so a careful player keeps room open.
int Cramped(const game::Grid<int>& board) {
    int bad = 0;
    for (Cell c : board.cells()) {
        bad += 4 * board[c];
        if (board[c]) continue;
        bool open = false;
        for (Cell d : {Cell{1, 0}, Cell{-1, 0}, Cell{0, 1}, Cell{0, -1}}) {
            const Cell n{c.x + d.x, c.y + d.y};
            open = open || (board.inBounds(n) && !board[n]);
        }
        bad += open ? 0 : 8;
    }
    for (const figures::Figure f : {figures::Figure{3, 0}, figures::Figure{3, 90}, figures::Figure{5, 0}})
        for (Cell c : board.cells()) bad -= figures::Fits(board, f, c) ? 1 : 0;
    return bad;
}

// A careful player's game of `moves` placements from `seed` (or fewer, should it end).
game::rules::GameLog LongGame(std::uint64_t seed, std::size_t moves) {
    game::rules::GameLog log;
    log.game = std::string(figures::kGameId);
    log.config = figures::Config{}.ToJson();
    log.seed = seed;
    figures::State s = figures::Deal(figures::Config{}, seed);
    while (log.moves.size() < moves) {
        int best = 1 << 30;
        figures::Move pick{-1, {}};
        for (int slot = 0; slot < s.Slots(); ++slot)
            for (Cell c : s.board.cells()) {
                if (!figures::IsLegal(s, {slot, c})) continue;
                game::Grid<int> after = s.board;
                figures::Place(after, figures::CellsAt(*s.Waiting(slot), c));
                const int cost = Cramped(after);
                if (cost < best) best = cost, pick = {slot, c};
            }
        if (pick.slot < 0) break;
        log.moves.push_back(pick.ToJson());
        s = figures::Apply(std::move(s), pick).state;
    }
    return log;
}

void FiguresReplayThousandMoves(benchmark::State& state) {
    // Made once for every run of the benchmark: the player takes a while.
    static const game::rules::GameLog log = [] {
        game::rules::GameLog longest;
        for (std::uint64_t seed = 1; seed < 50 && longest.moves.size() < 1000; ++seed)
            longest = LongGame(seed, 1000);
        return longest;
    }();
    if (log.moves.size() < 1000) {
        state.SkipWithError("no game of 1,000 moves");
        return;
    }
    const std::string text = log.ToJson();
    for (auto _ : state) {
        const game::rules::Verdict v = game::rules::Verify(text);
        if (!v.ok || v.moves != 1000) state.SkipWithError("the log did not replay");
        benchmark::DoNotOptimize(v.score);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(FiguresReplayThousandMoves)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
