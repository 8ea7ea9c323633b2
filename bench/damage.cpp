// Drawing only what changed: a full 9 x 9 board of numbered bricks with one brick (and its
// number) moving, as during a move. Reports the time of such a frame and the share of the
// screen's pixels it redraws, at the default size and at twice that, next to a whole redraw.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/raster/DamageCanvas.hpp"
#include "engine/raster/HeadlessRenderer.hpp"
#include "tests/support/DrawHelpers.hpp"

namespace {

using namespace engine;

using backend_test::Box;

DrawCommand Number(float x, float y, float w, float h, std::string text) {
    DrawCommand t = Box(x, y, w, h, Color::Rgb(0xffffff));
    t.kind = DrawKind::Text;
    t.text = std::move(text);
    t.fontSize = 22;
    t.bold = true;
    return t;
}

// The board with the moving brick `step` units along its way from the first cell to the
// right.
DisplayList Frame(int step) {
    static const auto brick = MakeShapeSprite("brick", SpriteShape::RoundedRect, 0.18f);
    static const auto round = MakeShapeSprite("round", SpriteShape::Circle);
    DisplayList list;
    list.clear = Color::Rgb(0x1d2533);
    list.commands.push_back(Box(0, 880, 540, 80, Color::Rgb(0x2a3446)));
    for (int i = 0; i < 4; ++i)
        list.commands.push_back(Box(20.f + i * 130, 890, 60, 60, Color::Rgb(0x4a90e2), round));
    list.commands.push_back(Number(20, 820, 240, 50, "12345"));
    list.commands.push_back(Box(15, 200, 510, 510, Color::Rgb(0x2e3a50), brick));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            if (x == 0 && y == 0) continue;  // the moving brick's cell
            const float px = 22.f + x * 56, py = 207.f + y * 56;
            list.commands.push_back(Box(px, py, 52, 52, Color::Rgb(0xe8a25a + 0x0a0000 * (x % 3)), brick));
            list.commands.push_back(Number(px, py, 52, 52, std::to_string(2 << ((x + y) % 11))));
        }
    // Drawn last, as a brick on the move is, so it passes over the others.
    const float px = 22.f + static_cast<float>(step % 448), py = 207.f;
    list.commands.push_back(Box(px, py, 52, 52, Color::Rgb(0xffd27f), brick));
    list.commands.push_back(Number(px, py, 52, 52, "64"));
    return list;
}

void BM_MovingBrickByDamage(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    DamageCanvas canvas(w, h);
    // The lists are made up front: the game makes its own (Engine::Draw), timed elsewhere.
    std::vector<DisplayList> frames_;
    for (int step = 0; step < 448; step += 4) frames_.push_back(Frame(step));  // a cell in a quarter second
    canvas.Draw(frames_[0]);
    std::size_t next = 0;
    double pixels = 0;
    long frames = 0;
    for (auto _ : state) {
        next = (next + 1) % frames_.size();
        canvas.Draw(frames_[next]);
        pixels += static_cast<double>(canvas.lastPixels());
        ++frames;
    }
    state.counters["redrawn_%"] = 100.0 * pixels / (static_cast<double>(frames) * w * h);
}
BENCHMARK(BM_MovingBrickByDamage)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMicrosecond);

void BM_MovingBrickWhole(benchmark::State& state) {
    HeadlessRenderer r(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<DisplayList> frames;
    for (int step = 0; step < 448; step += 4) frames.push_back(Frame(step));
    std::size_t next = 0;
    for (auto _ : state) {
        next = (next + 1) % frames.size();
        benchmark::DoNotOptimize(r.Render(frames[next]));
    }
}
BENCHMARK(BM_MovingBrickWhole)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMicrosecond);

// A brick landing with a pop (scale 0.6 -> 1 over ten frames) on the board, each pop with a
// number not seen for a while, so every frame of it draws its label at a new size.
void BM_PoppingBrickByDamage(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    DamageCanvas canvas(w, h);
    std::vector<DisplayList> frames;
    for (int pop = 0; pop < 60; ++pop)
        for (int f = 0; f < 10; ++f) {
            DisplayList list = Frame(0);
            const float scale = 0.6f + 0.04f * static_cast<float>(f + 1), half = 26 * scale;
            list.commands.push_back(Box(274 - half, 400 - half, 2 * half, 2 * half, Color::Rgb(0xe8a25a)));
            DrawCommand t =
                Number(274 - half, 400 - half, 2 * half, 2 * half, std::to_string(1000 + pop * 7));
            t.textScale = scale;
            list.commands.push_back(std::move(t));
            frames.push_back(std::move(list));
        }
    canvas.Draw(frames[0]);
    std::size_t next = 0;
    for (auto _ : state) {
        next = (next + 1) % frames.size();
        canvas.Draw(frames[next]);
    }
}
BENCHMARK(BM_PoppingBrickByDamage)->Args({540, 960})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
