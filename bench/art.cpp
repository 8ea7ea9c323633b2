// Start-up cost of the generated pictures: the icon set and the glyph sets of a theme.
#include "ui/Art.hpp"

#include <benchmark/benchmark.h>

#include <vector>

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
        benchmark::DoNotOptimize(game::MakeGlyphCollection("Linear", game::GlyphStyle::Solid, numbers));
        benchmark::DoNotOptimize(game::MakeGlyphCollection("Parallel", game::GlyphStyle::Dots, numbers));
    }
}
BENCHMARK(BM_GlyphSets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
