// One complete turn of the path-moving game on the 9 x 9 board, through the controller: a brick
// crosses the board along a path of 17 cells, arrives without a merge, and the three
// previewed bricks drop; the first sets off a merge and a chain, the second a merge, the
// third nothing. Animations complete inside the calls (instantAnimations, moveDuration 0),
// so no frame runs inside the timed part; the board is rebuilt between iterations untimed.
//
//   bench_path_turn [benchmark flags]     (reports mean, median and spread of 10 runs)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

#include "bench/GameWorld.hpp"
#include "board/Grid.hpp"
#include "engine/Engine.hpp"
#include "games/path/PathTemplates.hpp"
#include "records/UserProgress.hpp"

namespace {

using game::Cell;
using game::Grid;

constexpr const char* kId = "PathBench";

// The board before the turn (x, y, number).
struct Brick {
    Cell cell;
    int number;
};
const std::vector<Brick> kBoard = {
    {{0, 0}, 64},                                                          // the mover
    {{3, 4}, 2},  {{2, 3}, 2},  {{4, 3}, 2},                               // three 2s round (3, 3)
    {{3, 2}, 8},  {{3, 1}, 8},  {{2, 2}, 8},                               // three 8s for the chain
    {{6, 7}, 2},  {{5, 6}, 2},  {{7, 6}, 2},                               // three 2s round (6, 6)
    {{5, 0}, 16}, {{5, 1}, 16}, {{5, 2}, 16}, {{5, 3}, 16}, {{5, 4}, 16},  // a wall to walk round
};
constexpr Cell kFrom{0, 0}, kTo{8, 8};
const Cell kDrops[3] = {{3, 3}, {6, 6}, {0, 8}};

int IndexAmongEmpty(const Grid<int>& g, Cell target) {
    int i = 0;
    for (Cell c : g.cells()) {
        if (c == target) return i;
        if (g[c] == 0) ++i;
    }
    return -1;
}

// The draws of the turn: the new preview, then each drop's index among the empty cells of
// the board as it is at that moment (after the move, then after each drop's merges).
std::deque<int> TurnDraws() {
    Grid<int> g(9, 9);
    for (const Brick& b : kBoard) g[b.cell] = b.number;
    g[kFrom] = 0;
    g[kTo] = 64;
    std::deque<int> draws = {1, 1, 1};
    draws.push_back(IndexAmongEmpty(g, kDrops[0]));
    for (Cell c : {Cell{3, 4}, Cell{2, 3}, Cell{4, 3}, Cell{3, 2}, Cell{3, 1}, Cell{2, 2}}) g[c] = 0;
    g[kDrops[0]] = 32;
    draws.push_back(IndexAmongEmpty(g, kDrops[1]));
    for (Cell c : {Cell{6, 7}, Cell{5, 6}, Cell{7, 6}}) g[c] = 0;
    g[kDrops[1]] = 8;
    draws.push_back(IndexAmongEmpty(g, kDrops[2]));
    return draws;
}

std::vector<std::int32_t> SavedBoard() {
    Grid<int> g(9, 9);
    for (const Brick& b : kBoard) g[b.cell] = b.number;
    return {g.begin(), g.end()};
}

void PathTurn(benchmark::State& state) {
    bench::GameWorld world;
    engine::Engine& eng = world.eng;

    game::PathGameConfig config = game::SquarePathGameConfig();
    config.name = kId;
    config.moveDuration = 0;
    config.coinProbability = 0;
    config.sounds = false;
    config.noPathWarning = false;
    const auto tpl = game::PathGameTemplate(config);
    const std::deque<int> draws = TurnDraws();
    const std::vector<std::int32_t> saved = SavedBoard();

    engine::Ref<game::GameController> game;
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (game) engine::Destroy(&game->object());
        eng.Step(0);  // frees the last board
        auto record = std::make_shared<game::GameState>();
        record->SetField(saved);
        game::UserProgress::Current().SetGameState(kId, record);
        game = engine::Instantiate(tpl);
        game->instantAnimations = true;
        // A preview of three 2s, then the turn's own draws.
        std::deque<int> script = {1, 1, 1};
        script.insert(script.end(), draws.begin(), draws.end());
        game->ScriptDraws(std::move(script));
        eng.Step(0);  // start-up restores the board
        game::NumberedBrick* mover = game->BrickAt(kFrom).get();
        game::Brick* target = game->EmptyBrickAt(kTo).get();
        state.ResumeTiming();

        mover->PointerClick.Raise(*mover);
        target->PointerClick.Raise(*target);

        state.PauseTiming();
        if (!checked) {
            const Grid<int> after = game->Numbers();
            const bool ok = !game->IsAnimating() && game->State()->Score() == 48 && after[kTo] == 64 &&
                            after[kDrops[0]] == 32 && after[kDrops[1]] == 8 && after[kDrops[2]] == 2;
            if (!ok) {
                state.SkipWithError("the turn did not play out as laid out");
                break;
            }
            checked = true;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(PathTurn)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
