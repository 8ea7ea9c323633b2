// The falling-bricks game on its 5 x 8 board: one frame of a brick descending (the frames the
// game asks for while nothing else moves), drawn as the desktop loop draws it, and one drop
// with a two-stage merge chain through the controller, in frames big enough that every move
// ends at once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/GameWorld.hpp"
#include "engine/Engine.hpp"
#include "engine/Input.hpp"
#include "engine/Prefs.hpp"
#include "games/falling/FallingTemplates.hpp"
#include "games/falling/GameController_2048Bricks.hpp"

namespace {

constexpr int kW = 5, kH = 8;

// The falling 4 lands on a 4 beside an 8: 4 + 4 makes 8, which falls beside the 8 and makes
// 16. The other columns are half full, so gravity and the group search have work to do.
std::string SavedRecord() {
    std::vector<int> field(kW * kH, 0);
    auto at = [&](int x, int y) -> int& { return field[static_cast<size_t>(x * kH + y)]; };
    const int columns[kW][4] = {
        {8, 2, 32, 64}, {4, 0, 0, 0}, {2, 16, 128, 2}, {32, 64, 2, 16}, {16, 8, 4, 2}};
    for (int x = 0; x < kW; ++x)
        for (int y = 0; y < 4; ++y) at(x, y) = columns[x][y];
    at(1, kH - 1) = 4;
    std::string s = R"({"score":0,"topScore":0,"field":[)";
    for (size_t i = 0; i < field.size(); ++i) s += (i ? "," : "") + std::to_string(field[i]);
    return s + R"(],"currentBrick":{"x":1,"y":7},"nextBrick":2})";
}

struct World : bench::GameWorld {
    game::GameController_2048Bricks* Start(const engine::TemplateRef<game::BaseGameController>& t) {
        engine::Prefs::SetString("falling", SavedRecord());
        runtime.ReloadProgress();
        auto* controller = dynamic_cast<game::GameController_2048Bricks*>(engine::Instantiate(t));
        controller->object().setName("falling");
        eng.Step(0);
        return controller;
    }
};

void FallingDescentFrame(benchmark::State& state) {
    World world;
    game::FallingSetup setup;
    setup.sounds = false;
    auto* controller = world.Start(game::FallingGameTemplate(setup));
    controller->speed = 1e-6f;  // the brick never reaches its next row while timed
    for (auto _ : state) {
        world.eng.Step(1.f / 60.f);
        benchmark::DoNotOptimize(world.eng.Draw());
    }
    if (controller->CurrentBrick().y != kH - 1) state.SkipWithError("the brick moved");
}
BENCHMARK(FallingDescentFrame);

void FallingDropAndChain(benchmark::State& state) {
    World world;
    game::FallingSetup setup;
    setup.sounds = false;
    setup.coinProbability = 0;
    setup.moveDuration = 0.05f;
    const auto gameTemplate = game::FallingGameTemplate(setup);
    for (auto _ : state) {
        state.PauseTiming();
        auto* controller = world.Start(gameTemplate);
        state.ResumeTiming();

        world.eng.PushKey(engine::Key::Down);
        world.eng.Step(1.f / 60.f);
        int frames = 0;
        while ((controller->IsFalling() || controller->IsAnimating()) && frames++ < 200) world.eng.Step(0.5f);
        const int score = controller->State()->Score();

        state.PauseTiming();
        if (score != 8 + 16) state.SkipWithError("the drop did not chain into a 16");
        engine::Destroy(&controller->object());
        world.eng.Step(0);
        state.ResumeTiming();
    }
}
BENCHMARK(FallingDropAndChain);

}  // namespace

BENCHMARK_MAIN();
