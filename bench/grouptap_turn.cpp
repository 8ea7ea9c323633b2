// One group-tap turn on a 5 x 5 board whose tapped group has six bricks: the rules alone
// (area, travel paths, growth, coin roll, gravity, refill numbers, game-over test), and the
// same turn through the controller with frames big enough that every move ends at once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/GameWorld.hpp"
#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "games/grouptap/GameController_Get11.hpp"
#include "games/grouptap/GroupTapTemplates.hpp"
#include "games/grouptap/rules/Rules.hpp"

namespace {

using game::Cell;
using game::Grid;

constexpr int kSide = 5;
const Cell kTap{1, 1};

// Rows top first; the 2s around (1, 1) are the tapped group.
Grid<int> StartBoard() {
    const int rows[kSide][kSide] = {
        {1, 3, 1, 3, 1}, {3, 2, 2, 1, 3}, {1, 2, 3, 2, 1}, {2, 2, 2, 1, 3}, {1, 3, 1, 3, 1},
    };
    Grid<int> board(kSide, kSide);
    for (int r = 0; r < kSide; ++r)
        for (int x = 0; x < kSide; ++x) board(x, kSide - 1 - r) = rows[r][x];
    return board;
}

// The turn the controller plays, without bricks or frames: the rules' move, with the
// travel paths of the merging bricks, gravity, the refill and the end-of-game test.
void GroupTapTurnRules(benchmark::State& state) {
    namespace gt = game::rules::grouptap;
    gt::State start;
    start.board = StartBoard();
    start.random = game::rules::GameRandom(1);
    for (auto _ : state) {
        gt::Turn turn = gt::Apply(start, {kTap});
        benchmark::DoNotOptimize(turn);
    }
}
BENCHMARK(GroupTapTurnRules);

// The turn through the controller: the tap's frame, then frames of a whole second until
// nothing moves or waits. Building and removing the game are not timed.
void GroupTapTurnThroughController(benchmark::State& state) {
    bench::GameWorld world;
    engine::Engine& eng = world.eng;

    game::GroupTapSetup setup;
    setup.moveDuration = 0.05f;
    setup.coinProbability = 0;
    const auto gameTemplate = game::GroupTapGameTemplate(setup);
    const Grid<int> start = StartBoard();
    std::string saved = R"({"score":0,"topScore":0,"field":[)";
    for (std::size_t i = 0; i < start.count(); ++i)
        saved += (i ? "," : "") + std::to_string(*(start.begin() + static_cast<std::ptrdiff_t>(i)));
    saved += "]}";

    for (auto _ : state) {
        state.PauseTiming();
        engine::Prefs::SetString("Get11", saved);
        world.runtime.ReloadProgress();
        auto* controller = dynamic_cast<game::GameController_Get11*>(engine::Instantiate(gameTemplate));
        controller->object().setName("Get11");
        eng.Step(1.f / 60.f);
        const engine::Vec2 at = controller->BrickAt(kTap)->rect().worldCenter();
        state.ResumeTiming();

        eng.PushPointer({engine::PointerInput::Phase::Down, at, 0});
        eng.PushPointer({engine::PointerInput::Phase::Up, at, 0});
        eng.Step(1.f / 60.f);
        int frames = 0;
        while (eng.Busy() && frames++ < 100) eng.Step(1.f);
        const int score = controller->State()->Score();

        state.PauseTiming();
        if (score != 3) state.SkipWithError("the tap did not merge the group of 2s");
        engine::Destroy(&controller->object());
        eng.Step(1.f / 60.f);
        state.ResumeTiming();
    }
}
BENCHMARK(GroupTapTurnThroughController);

}  // namespace

BENCHMARK_MAIN();
