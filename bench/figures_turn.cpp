// The figure game: the game-over scan at its worst (three waiting figures, none fitting, every
// cell tried), one drag frame with its preview, and one whole drop through the controller
// (press, the 0.1 s lift, drag, a release that clears a row, saving, the game-over scan).
#include <benchmark/benchmark.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/GameWorld.hpp"
#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "games/figures/FiguresTemplates.hpp"
#include "games/figures/GameController1010.hpp"

namespace {

constexpr float kFrame = 1.f / 60.f;

// Start works on the current runtime and engine, so each benchmark makes a World before calling it
// and keeps that World alive for the whole run.
struct World : bench::GameWorld {};

// A 10 x 10 board with `field` stored and the figures waiting, started.
game::GameController1010* Start(const std::vector<int>& field, std::vector<int> figures) {
    // One figure number and one rotation for each of the three slots; rotation 0 throughout keeps
    // the shapes the same from run to run.
    nlohmann::ordered_json record = {{"score", 0},
                                     {"topScore", 0},
                                     {"field", field},
                                     {"figures", figures},
                                     {"figureRotations", {0, 0, 0}}};
    engine::Prefs::SetString("figures", record.dump());
    // The reload has to follow the write and come before the game is built, so that the game
    // starts from this record.
    game::Runtime::Current().ReloadProgress();
    game::FiguresSetup setup;
    setup.coinProbability = 0;
    setup.sounds = false;
    auto* g = dynamic_cast<game::GameController1010*>(engine::Instantiate(game::FiguresGameTemplate(setup)));
    g->object().setName("figures");
    engine::Engine::Current().Step(kFrame);
    return g;
}

// Every other cell filled, no line full: no bar of two or more fits anywhere.
std::vector<int> Checkerboard() {
    std::vector<int> field(100, 0);
    // (0, 0) gives 0 and (0, 1) gives 1: 50 cells are filled, and an empty cell has only filled
    // ones beside, above and below it.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) field[static_cast<size_t>(x * 10 + y)] = (x + y) % 2;
    return field;
}

void FiguresGameOverScan(benchmark::State& state) {
    World world;
    game::GameController1010* g = Start(Checkerboard(), {10, 3, 5});
    for (auto _ : state) {
        bool fits = false;
        // The || skips the call once something fits. As nothing does, all 3 x 100 = 300 placements
        // are tried in each iteration.
        for (int s = 0; s < g->SlotCount(); ++s)
            for (int x = 0; x < 10; ++x)
                for (int y = 0; y < 10; ++y) fits = fits || g->IsCanPlaceFigure(x, y, *g->Slot(s));
        benchmark::DoNotOptimize(fits);
    }
}
BENCHMARK(FiguresGameOverScan);

void FiguresDragFrameWithPreview(benchmark::State& state) {
    World world;
    std::vector<int> field(100, 0);
    // Fills x = 3 to 9 of row y = 0, so only (0, 0), (1, 0) and (2, 0) are open there.
    for (int x = 3; x < 10; ++x) field[static_cast<size_t>(x * 10)] = 1;
    game::GameController1010* g = Start(field, {10, 10, 10});
    game::FigureController& slot = *g->Slot(0);
    world.eng.PushPointer({engine::PointerInput::Phase::Down, g->PressPoint(slot), 0});
    // Eight frames are about 0.133 s, past the 0.1 s lift, so the timed frames hold dragging
    // alone. The pointer is never released.
    for (int i = 0; i < 8; ++i) world.eng.Step(kFrame);
    const engine::Vec2 a = g->ReleasePoint(slot, {0, 0}), b = g->ReleasePoint(slot, {4, 4});
    bool flip = false;
    for (auto _ : state) {
        // Switching between two targets makes the pointer move in every timed frame; the first
        // goes to b, as flip starts false.
        world.eng.PushPointer({engine::PointerInput::Phase::Move, flip ? a : b, 0});
        world.eng.Step(kFrame);
        flip = !flip;
    }
    if (g->ShownPreview().cells.size() != 4) state.SkipWithError("no preview shown");
}
BENCHMARK(FiguresDragFrameWithPreview);

void FiguresDropThroughController(benchmark::State& state) {
    World world;
    std::vector<int> field(100, 0);
    for (int x = 3; x < 10; ++x) field[static_cast<size_t>(x * 10)] = 1;
    // A drop changes the board and uses up a figure, so each iteration needs a new game, built
    // while the clock is stopped.
    for (auto _ : state) {
        state.PauseTiming();
        game::GameController1010* g = Start(field, {10, 10, 10});
        game::FigureController& slot = *g->Slot(0);
        const engine::Vec2 press = g->PressPoint(slot), release = g->ReleasePoint(slot, {0, 0});
        state.ResumeTiming();

        world.eng.PushPointer({engine::PointerInput::Phase::Down, press, 0});
        // Seven frames are about 0.117 s; six would come to just 0.1 s, right on the edge of the
        // lift.
        for (int i = 0; i < 7; ++i) world.eng.Step(kFrame);
        // Move and release get a frame each, so the drag has been handled at the target before the
        // figure is let go.
        world.eng.PushPointer({engine::PointerInput::Phase::Move, release, 0});
        world.eng.Step(kFrame);
        world.eng.PushPointer({engine::PointerInput::Phase::Up, release, 0});
        world.eng.Step(kFrame);

        state.PauseTiming();
        if (g->State()->Score() != 14) state.SkipWithError("the tee did not complete the row");
        engine::Destroy(&g->object());
        // Runs the frame after Destroy untimed, before the next iteration starts another game
        // under the same name.
        world.eng.Step(kFrame);
        state.ResumeTiming();
    }
}
BENCHMARK(FiguresDropThroughController);

}  // namespace

BENCHMARK_MAIN();
