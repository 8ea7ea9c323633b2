// Cost of the generated pictures: the icon set and the glyph sets of a theme at start, and
// the frames of a clip drawn by code while it plays.
#include "ui/Art.hpp"

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Video.hpp"
#include "services/HelpClips.hpp"
#include "services/TutorialClip.hpp"
#include "ui/Themes.hpp"

namespace {

std::vector<int> Powers() {
    std::vector<int> p;
    for (int i = 0; i < 18; ++i) p.push_back(1 << i);
    return p;
}

void BM_Icons(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(game::Art::Build());
}
BENCHMARK(BM_Icons)->Unit(benchmark::kMillisecond);

// Both glyph sets of a sprite-label theme: 2 x 18 pictures.
void BM_GlyphSets(benchmark::State& state) {
    const auto numbers = Powers();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            game::MakeGlyphCollection("Linear", game::GlyphStyle::Solid, numbers)->sprites());
        benchmark::DoNotOptimize(
            game::MakeGlyphCollection("Parallel", game::GlyphStyle::Dots, numbers)->sprites());
    }
}
BENCHMARK(BM_GlyphSets)->Unit(benchmark::kMillisecond);

// A playing clip's frames, 0 .. 83 in turn, as the player makes them: the first-start
// tutorial and the falling game's help clip.
void BM_ClipFrames(benchmark::State& state) {
    const engine::VideoClipRef clip =
        state.range(0) == 0 ? game::MakeTutorialClip() : game::HelpFor("falling").clip;
    engine::ClipFrames frames;
    int f = 0;
    for (auto _ : state) {
        engine::SpriteRef s = frames.Draw(clip, f);
        benchmark::DoNotOptimize(s->rgba.data());
        f = (f + 1) % clip->frameCount;
    }
}
BENCHMARK(BM_ClipFrames)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
