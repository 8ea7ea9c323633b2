// The first sound after a silence: the device was let go, so the sound opens it again. Timed
// from the Play call to the first device callback that mixes it (what a player hears, less
// the device's own buffer). Runs on SDL's chosen driver; SDL_AUDIODRIVER=dummy picks the
// dummy one on a machine without sound.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "engine/Synth.hpp"
#include "engine/sdl/SdlAudio.hpp"

namespace {

void BM_FirstSoundAfterSilence(benchmark::State& state) {
    engine::SdlAudio audio(0.0);
    if (!audio.HasDevice()) {
        state.SkipWithError("no audio device");
        return;
    }
    const engine::AudioClipRef click = engine::Synth::Click();
    for (auto _ : state) {
        // Let the device go, as a window does after the silence.
        while (audio.IsOpen()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            audio.Tick();
        }
        const long before = audio.SoundCallbacks();
        const auto start = std::chrono::steady_clock::now();
        audio.Play(click, 1, 1);
        while (audio.SoundCallbacks() == before) std::this_thread::yield();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_FirstSoundAfterSilence)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
