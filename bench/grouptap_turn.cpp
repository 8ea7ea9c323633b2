// One group-tap turn on a 5 x 5 board whose tapped group has six bricks: the rules alone
// (area, travel paths, growth, gravity, refill numbers, game-over scan) on plain numbers, and
// the same turn through the controller with frames big enough that every move ends at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/GameWorld.hpp"
#include "board/WaveAlgorithm.hpp"
#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "engine/Random.hpp"
#include "games/grouptap/GameController_Get11.hpp"
#include "games/grouptap/GroupTapTemplates.hpp"
#include "games/grouptap/rules/Rules.hpp"
#include "tests/support/SquareBoard.hpp"

namespace {

using game::Cell;
using game::Grid;
using game::WaveAlgorithm;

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

// The turn the controller plays, without bricks or frames: the game's rules, plus the
// merging bricks' travel paths the controller works out for its animation.
int PlayTurn(Grid<int>& board, Cell tap) {
    using game::GroupTapRules;
    const int number = board[tap];
    const auto adjacent = testing_support::SquareAdjacency(board);
    const auto same = [number](const int& n) { return n == number; };
    const std::vector<Cell> group = GroupTapRules::TappedGroup(board, tap);
    if (group.empty()) return 0;
    std::size_t steps = 0;
    for (std::size_t i = 1; i < group.size(); ++i)
        steps = std::max(steps, WaveAlgorithm::GetPath(board, group[i], tap, adjacent, same).size());
    GroupTapRules::MergeAt(board, tap);
    GroupTapRules::Settle(board);
    GroupTapRules::Refill(board,
                          [](int min, int maxExclusive) { return engine::Random::Range(min, maxExclusive); });
    return static_cast<int>(steps) + (GroupTapRules::IsGameOver(board) ? 1000 : 0);
}

void GroupTapTurnRules(benchmark::State& state) {
    const Grid<int> start = StartBoard();
    bench::GameWorld world;
    for (auto _ : state) {
        Grid<int> board = start;
        benchmark::DoNotOptimize(PlayTurn(board, kTap));
        benchmark::DoNotOptimize(board);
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
