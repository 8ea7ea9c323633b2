// Proving group-tap games: logs of 1,000 taps in all replayed with the rules alone, from the
// parsed logs and from their text (what a server receives).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "games/grouptap/rules/Rules.hpp"
#include "rules/GameLog.hpp"
#include "rules/Verify.hpp"

namespace {

namespace gt = game::rules::grouptap;
using game::Cell;

constexpr std::size_t kMoves = 1000;

// One tap on each group of the board.
std::vector<Cell> GroupTaps(const game::Grid<int>& board) {
    game::Grid<int> seen(board.size());
    std::vector<Cell> taps;
    for (Cell c : board.cells()) {
        if (seen[c]) continue;
        const std::vector<Cell> group = gt::TappedGroup(board, c);
        for (Cell m : group) seen[m] = 1;
        if (!group.empty()) taps.push_back(c);
    }
    return taps;
}

// A player who keeps the game going: the tap that leaves the most bricks in groups.
gt::Move KeepGoing(const gt::State& state) {
    gt::Move best{GroupTaps(state.board).front()};
    std::size_t most = 0;
    for (Cell tap : GroupTaps(state.board)) {
        const gt::State next = gt::Apply(state, {tap}).state;
        std::size_t inGroups = 0;
        for (Cell c : GroupTaps(next.board)) inGroups += gt::TappedGroup(next.board, c).size();
        if (inGroups > most) {
            most = inGroups;
            best = {tap};
        }
    }
    return best;
}

struct Game {
    game::rules::GameLog log;
    std::int64_t score = 0;
};

// Even a careful player's game ends after a few hundred taps: whole games, one seed after the
// other, the last cut short, that make kMoves taps together.
std::vector<Game> PlayGames() {
    std::vector<Game> games;
    std::size_t moves = 0;
    for (std::uint64_t seed = 1; moves < kMoves; ++seed) {
        Game game;
        game.log.game = gt::kGameId;
        game.log.config = gt::Config{}.ToJson();
        game.log.seed = seed;
        gt::State state = gt::Deal(gt::Config{}, seed);
        while (moves < kMoves && !gt::IsOver(state)) {
            const gt::Move move = KeepGoing(state);
            state = gt::Apply(state, move).state;
            game.log.moves.push_back(move.ToJson());
            ++moves;
        }
        game.score = state.score;
        games.push_back(std::move(game));
    }
    return games;
}

const std::vector<Game>& Games() {
    static const std::vector<Game> games = PlayGames();
    return games;
}

void GroupTapReplay1000Moves(benchmark::State& state) {
    const std::vector<Game>& games = Games();
    for (auto _ : state) {
        for (const Game& game : games) {
            const game::rules::Verdict v = game::rules::Verify(game.log);
            if (!v.ok || v.score != game.score) state.SkipWithError("a log did not verify to its score");
            benchmark::DoNotOptimize(v);
        }
    }
    state.counters["games"] = static_cast<double>(games.size());
}
BENCHMARK(GroupTapReplay1000Moves)->Unit(benchmark::kMillisecond);

void GroupTapReplay1000MovesFromText(benchmark::State& state) {
    std::vector<std::string> texts;
    std::size_t bytes = 0;
    for (const Game& game : Games()) {
        texts.push_back(game.log.ToJson());
        bytes += texts.back().size();
    }
    for (auto _ : state) {
        for (const std::string& text : texts) {
            const game::rules::Verdict v = game::rules::Verify(text);
            if (!v.ok) state.SkipWithError("a log did not verify");
            benchmark::DoNotOptimize(v);
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(GroupTapReplay1000MovesFromText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
