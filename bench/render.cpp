// Headless drawing of a frame like the path game's: a 9 x 9 board of rounded bricks with
// their numbers, plus a score bar, buttons and a few turned quads.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/raster/HeadlessRenderer.hpp"
#include "tests/support/DrawHelpers.hpp"

namespace {

using namespace engine;

using backend_test::Box;

// `salt` changes every number, so no text comes from the cache.
DisplayList BoardFrame(int salt) {
    DisplayList list;
    list.clear = Color::Rgb(0x1d2533);
    // One sprite serves the panel and all 81 bricks, and another the four buttons.
    const auto brick = MakeShapeSprite("brick", SpriteShape::RoundedRect, 0.18f);
    const auto round = MakeShapeSprite("round", SpriteShape::Circle);
    list.commands.push_back(Box(0, 880, 540, 80, Color::Rgb(0x2a3446)));
    for (int i = 0; i < 4; ++i)
        list.commands.push_back(Box(20.f + i * 130, 890, 60, 60, Color::Rgb(0x4a90e2), round));
    list.commands.push_back(Box(15, 200, 510, 510, Color::Rgb(0x2e3a50), brick));
    // Bricks of 52 with gaps of 4 give a pitch of 56. The last column runs from 22 + 8 x 56 = 470
    // to 522, inside the panel's right edge at 525.
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const float px = 22.f + x * 56, py = 207.f + y * 56;
            // Adds to the red byte only: e8, f2 and fc for the three column kinds, so it never
            // overflows.
            list.commands.push_back(Box(px, py, 52, 52, Color::Rgb(0xe8a25a + 0x0a0000 * (x % 3)), brick));
            DrawCommand t = Box(px, py, 52, 52, Color::Rgb(0xffffff));
            t.kind = DrawKind::Text;
            // The shift runs from 0 to 10, giving 2 to 2048 before the salt is added; with salt 3
            // the first brick shows 5.
            t.text = std::to_string((2 << ((x + y) % 11)) + salt);
            t.fontSize = 22;
            t.bold = true;
            list.commands.push_back(std::move(t));
        }
    }
    for (int i = 0; i < 12; ++i) {
        DrawCommand q = Box(30.f + i * 40, 100, 30, 30, Color{1, 1, 1, 0.6f});
        const Vec2 c{45.f + i * 40, 115};
        // Turns each corner about the quad's centre c: shift to the origin, rotate, shift back.
        // The first quad has angle 0 and stays upright.
        for (auto& p : q.corners) p = c + Affine::Rotate(i * 15.f).Apply(p - c);
        list.commands.push_back(std::move(q));
    }
    // These lines do not depend on salt, so their text is the same in every frame.
    for (int i = 0; i < 3; ++i) {
        DrawCommand t = Box(20, 800.f - i * 40, 500, 36, Color::Rgb(0xffffff));
        t.kind = DrawKind::Text;
        t.text = i == 0 ? "Score 1024" : "Best 65536";
        t.fontSize = 28;
        list.commands.push_back(std::move(t));
    }
    return list;
}

void RenderBoard(benchmark::State& state) {
    HeadlessRenderer renderer(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                              FontPaths{});
    // Built once outside the loop, so only the drawing is timed.
    const DisplayList frame = BoardFrame(0);
    benchmark::DoNotOptimize(renderer.Render(frame));  // fill the text cache, as in a running game
    for (auto _ : state) benchmark::DoNotOptimize(renderer.Render(frame).rgba.data());
}
// The first size matches the 540 x 960 layout of the list; the second doubles both sides, for four
// times the pixels.
BENCHMARK(RenderBoard)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The list is built inside the timed loop, so its cost is part of this figure, unlike in
// RenderBoard. The renderer is kept from one iteration to the next.
void RenderBoardAllNewNumbers(benchmark::State& state) {
    HeadlessRenderer renderer(540, 960, FontPaths{});
    int salt = 0;
    for (auto _ : state) benchmark::DoNotOptimize(renderer.Render(BoardFrame(++salt)).rgba.data());
}
BENCHMARK(RenderBoardAllNewNumbers)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
