#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Synth.hpp"
#include "engine/sdl/SdlAudio.hpp"

using namespace engine;

namespace {

TEST(Synth, EverySoundIsShortAudibleAndClean) {
    struct Case {
        const char* name;
        AudioClipRef (*make)();
    };
    for (const Case c : {Case{"click", Synth::Click}, Case{"landing", Synth::Landing},
                         Case{"merging", Synth::Merging}, Case{"coin", Synth::Coin}}) {
        SCOPED_TRACE(c.name);
        const AudioClipRef clip = c.make();
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->name, c.name);
        EXPECT_EQ(clip->sampleRate, 44100);
        const double seconds = static_cast<double>(clip->samples.size()) / clip->sampleRate;
        EXPECT_GE(seconds, 0.03);
        EXPECT_LE(seconds, 0.6);
        float peak = 0;
        bool finite = true;
        for (float s : clip->samples)
            finite = finite && std::isfinite(s), peak = std::max(peak, std::fabs(s));
        EXPECT_TRUE(finite);
        EXPECT_LE(peak, 1.f);
        EXPECT_GT(peak, 0.5f);
        EXPECT_LT(std::fabs(clip->samples.front()), 0.05f) << "starts without a click";
        EXPECT_LT(std::fabs(clip->samples.back()), 0.01f) << "ends without a click";
        EXPECT_EQ(clip, c.make()) << "made once and shared";
    }
}

AudioClipRef Constant(int samples, float value, int rate = 44100) {
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = rate;
    clip->samples.assign(samples, value);
    return clip;
}

// Output frames until the mixer is silent again (at most `limit`).
int FramesPlayed(Mixer& m, int limit = 10000) {
    std::vector<float> buffer(2);
    for (int f = 0; f < limit; ++f) {
        if (m.Playing() == 0) return f;
        m.Mix(buffer.data(), 1, 2);
    }
    return limit;
}

TEST(Mixer, PitchIsThePlaybackRate) {
    struct Case {
        float pitch;
        int clipRate;
        int frames;
    };
    for (const Case c : {Case{1, 44100, 1000}, Case{2, 44100, 500}, Case{0.5f, 44100, 2000},
                         Case{1, 22050, 2000}, Case{1.5f, 48000, 613}}) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " clip rate " << c.clipRate);
        Mixer m(44100);
        m.Add(Constant(1000, 0.5f, c.clipRate), c.pitch, 1);
        EXPECT_NEAR(FramesPlayed(m), c.frames, 1);
    }
}

TEST(Mixer, VoicesAddUpPerChannelAndClipAtFullScale) {
    Mixer m(44100);
    std::vector<float> out(4, 9.f);
    m.Add(Constant(100, 0.3f), 1, 1);
    m.Add(Constant(100, 0.3f), 1, 0.5f);
    m.Mix(out.data(), 2, 2);
    for (float s : out) EXPECT_NEAR(s, 0.45f, 1e-6);
    m.Add(Constant(100, 0.9f), 1, 1);
    m.Mix(out.data(), 2, 2);
    for (float s : out) EXPECT_FLOAT_EQ(s, 1.f);
}

TEST(Mixer, UnplayableRequestsAreIgnoredAndAFullMixerMakesRoom) {
    Mixer m(44100, 2);
    m.Add(nullptr, 1, 1);
    m.Add(Constant(0, 0), 1, 1);
    m.Add(Constant(100, 0.5f), 0, 1);
    m.Add(Constant(100, 0.5f), -1, 1);
    m.Add(Constant(100, 0.5f), std::nanf(""), 1);
    m.Add(Constant(100, 0.5f), 1, 0);
    EXPECT_EQ(m.Playing(), 0);

    m.Add(Constant(5000, 0.1f), 1, 1);
    m.Add(Constant(50, 0.1f), 1, 1);
    m.Add(Constant(3000, 0.5f), 1, 1);  // takes the voice nearest its end
    EXPECT_EQ(m.Playing(), 2);
    std::vector<float> out(1);
    m.Mix(out.data(), 1, 1);
    EXPECT_NEAR(out[0], 0.6f, 1e-6);
    EXPECT_EQ(FramesPlayed(m), 4999);
}

TEST(SdlAudio, NoDeviceRunsSilentAndSaysSoOnceInTheLogOnly) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Log::Drain();
    // The terminal gets warnings and errors; a machine without sound is neither.
    std::vector<std::string> terminal;
    const int sink = Log::AddSink([&](std::string_view l) { terminal.emplace_back(l); }, Log::Level::Warning);
    {
        SdlAudio audio;
        EXPECT_FALSE(audio.HasDevice());
        audio.Play(Synth::Click(), 1, 1);  // quietly nothing
    }
    Log::RemoveSink(sink);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_TRUE(terminal.empty()) << terminal.front();
    const auto lines = Log::Drain();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("sound: no audio device (", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("), running silent"), std::string::npos) << lines[0];
}

// Threads of this process that SDL runs for an open audio device.
int AudioThreads() {
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("SDLAudio", 0) == 0) ++n;
    }
    return n;
}

// Polls until `done` holds, for at most two seconds.
template <class F>
bool Eventually(F done) {
    for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

TEST(SdlAudio, LetsTheDeviceGoAfterASilenceAndOpensItAgainForTheNextSound) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        // A silence long enough that a loaded machine's slow first callback does not end it
        // before the first frame looks.
        auto owned = std::make_unique<SdlAudio>(0.8);
        SdlAudio& audio = *owned;
        if (!audio.HasDevice()) {
            unsetenv("SDL_AUDIODRIVER");
            GTEST_SKIP() << "SDL has no dummy audio driver here";
        }
        Audio::InstallSink(std::move(owned));
        Engine eng;
        audio.Play(Synth::Click(), 1, 1);
        EXPECT_TRUE(Eventually([] { return AudioThreads() >= 1; })) << "an open device runs a thread";
        ASSERT_TRUE(Eventually([&] { return audio.SoundCallbacks() > 0; }))
            << "the first sound reaches the device";

        // Frames before the silence has lasted keep the device; a sleeping window wakes for it.
        eng.Step(1.f / 60);
        EXPECT_TRUE(audio.IsOpen());
        const auto due = eng.FramesUntilDue(1.f / 60);
        ASSERT_TRUE(due.has_value()) << "the loop must wake to let the device go";
        EXPECT_LE(*due, 60) << "the click and 0.8 s of silence";

        ASSERT_TRUE(Eventually([&] {
            eng.Step(1.f / 60);
            return !audio.IsOpen();
        }));
        EXPECT_EQ(AudioThreads(), 0) << "no thread mixes silence";
        EXPECT_FALSE(eng.FramesUntilDue(1.f / 60).has_value()) << "nothing more to wake for";

        // The next sound opens the device again, and plays.
        const long before = audio.SoundCallbacks();
        audio.Play(Synth::Coin(), 1, 1);
        EXPECT_TRUE(audio.IsOpen());
        EXPECT_TRUE(Eventually([] { return AudioThreads() >= 1; })) << "an open device runs a thread";
        EXPECT_TRUE(Eventually([&] { return audio.SoundCallbacks() > before; }))
            << "the sound after silence plays";
        Audio::InstallSink(nullptr);
    }
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(AudioThreads(), 0);
}

}  // namespace
