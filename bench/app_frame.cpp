// One frame of the real scene while bricks move: the engine's step plus the display list,
// and the headless picture of it. Bricks keep moving: each iteration that finds the board
// idle starts a new move of a brick to a far empty cell.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/App.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "engine/raster/DamageCanvas.hpp"
#include "engine/raster/HeadlessRenderer.hpp"
#include "shell/GameSelector.hpp"

namespace {

struct Fixture {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "numbrick-bench-frame";
    std::unique_ptr<app::Session> session;
    Fixture() {
        std::filesystem::remove_all(dir);
        // Past the first-start tutorial: its clip would be drawn in every frame measured.
        engine::OpenPrefStore(dir)->SetInt("tutorialOn", 1);
        app::Options o;
        o.headless = true;
        o.seed = 1;
        o.dataDir = dir.string();
        session = std::make_unique<app::Session>(o, false);
        session->engine().Step(1.f / 60);
    }
    ~Fixture() {
        session.reset();
        std::filesystem::remove_all(dir);
    }
    game::BaseGameController* Game() {
        auto* sel = engine::Find("GameSelector")->GetComponent<game::GameSelector>();
        return sel->CurrentGame();
    }
    void Tap(engine::Vec2 p) {
        session->engine().PushPointer({engine::PointerInput::Phase::Down, p, 0});
        session->engine().PushPointer({engine::PointerInput::Phase::Up, p, 0});
    }
    // Selects a brick and sends it to the empty cell farthest away.
    void StartMove() {
        auto* g = Game();
        const auto field = g->FieldNumbers();
        const int h = g->BoardSize().y;
        int from = -1, to = -1;
        for (int i = 0; i < static_cast<int>(field.size()); ++i)
            if (field[static_cast<size_t>(i)] > 0 && from < 0) from = i;
        for (int i = static_cast<int>(field.size()) - 1; i >= 0; --i)
            if (field[static_cast<size_t>(i)] == 0) {
                to = i;
                break;
            }
        if (from < 0 || to < 0) return;
        Tap(*g->CellScreenPosition({from / h, from % h}));
        session->engine().Step(1.f / 60);
        Tap(*g->CellScreenPosition({to / h, to % h}));
    }
};

void BM_FrameWhileBricksMove(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        if (!f.session->engine().Busy()) f.StartMove();
        f.session->engine().Step(1.f / 60);
        auto list = f.session->engine().Draw();
        benchmark::DoNotOptimize(list.commands.data());
    }
}
BENCHMARK(BM_FrameWhileBricksMove)->Unit(benchmark::kMicrosecond);

void BM_HeadlessPictureOfTheBoard(benchmark::State& state) {
    Fixture f;
    engine::HeadlessRenderer renderer(540, 960);
    for (auto _ : state) {
        if (!f.session->engine().Busy()) f.StartMove();
        f.session->engine().Step(1.f / 60);
        auto img = renderer.Render(f.session->engine().Draw());
        benchmark::DoNotOptimize(img.rgba.data());
    }
}
BENCHMARK(BM_HeadlessPictureOfTheBoard)->Unit(benchmark::kMillisecond);

// The window's software frame without the window: step, display list, and the damaged
// boxes redrawn in memory, while bricks move and while one brick is selected (it blinks).
void BM_FrameByDamageWhileBricksMove(benchmark::State& state) {
    Fixture f;
    engine::DamageCanvas canvas(540, 960);
    double pixels = 0;
    long frames = 0;
    for (auto _ : state) {
        if (!f.session->engine().Busy()) f.StartMove();
        f.session->engine().Step(1.f / 60);
        canvas.Draw(f.session->engine().Draw());
        pixels += static_cast<double>(canvas.lastPixels());
        ++frames;
    }
    state.counters["redrawn_%"] = 100.0 * pixels / (static_cast<double>(frames) * 540 * 960);
}
BENCHMARK(BM_FrameByDamageWhileBricksMove)->Unit(benchmark::kMicrosecond);

void BM_FrameByDamageWithABrickSelected(benchmark::State& state) {
    Fixture f;
    engine::DamageCanvas canvas(540, 960);
    auto* g = f.Game();
    const auto field = g->FieldNumbers();
    const int h = g->BoardSize().y;
    for (int i = 0; i < static_cast<int>(field.size()); ++i)
        if (field[static_cast<size_t>(i)] > 0) {
            f.Tap(*g->CellScreenPosition({i / h, i % h}));
            break;
        }
    for (int i = 0; i < 30; ++i)
        canvas.Draw((f.session->engine().Step(1.f / 60), f.session->engine().Draw()));
    double pixels = 0;
    long frames = 0;
    for (auto _ : state) {
        f.session->engine().Step(1.f / 60);
        canvas.Draw(f.session->engine().Draw());
        pixels += static_cast<double>(canvas.lastPixels());
        ++frames;
    }
    state.counters["redrawn_%"] = 100.0 * pixels / (static_cast<double>(frames) * 540 * 960);
}
BENCHMARK(BM_FrameByDamageWithABrickSelected)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
