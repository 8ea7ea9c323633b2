/*
 * Builds short sound effects in memory: sine partials under decaying envelopes are summed into one
 * sample buffer. The public functions each hand Render a fixed list of notes and hold the finished
 * clip in a function-local static. Rendering therefore happens once per sound, and later calls
 * return a reference to the same clip.
 */
#include "engine/Synth.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace engine {
namespace {
constexpr double kTwoPi = 6.283185307179586;

struct Partial {
    double frequency;  // Hz at the start
    double amplitude;
    double endFrequency = 0;  // glides to this over the note when non-zero
};

struct Note {
    double start;  // seconds
    double decay;  // time constant of the exponential fall, seconds
    std::initializer_list<Partial> partials;
};

// Sums notes into `seconds` of sound with a short attack on each note and a fade at the
// end (no clicks), then scales the peak to 0.8.
AudioClipRef Render(const char* name, double seconds, std::initializer_list<Note> notes) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = Synth::kSampleRate;
    const int n = static_cast<int>(seconds * Synth::kSampleRate);
    clip->samples.assign(n, 0.f);
    constexpr double attack = 0.004, fade = 0.01;
    for (const Note& note : notes) {
        for (const Partial& p : note.partials) {
            double phase = 0;
            // A note sounds from its start to the end of the clip and is added to what is there,
            // so later notes overlap the tails of earlier ones.
            const int first = static_cast<int>(note.start * Synth::kSampleRate);
            for (int i = first; i < n; ++i) {
                const double t = static_cast<double>(i - first) / Synth::kSampleRate;
                // The glide goes from 0 at the note's start to 1 at the clip's end, whatever the
                // decay: in Landing, 190 Hz is down to 142.5 Hz at 0.08 s and reaches 95 Hz at
                // 0.16 s.
                const double glide = p.endFrequency > 0 ? t / (seconds - note.start) : 0;
                const double f = p.frequency + (p.endFrequency - p.frequency) * glide;
                // Phase is summed step by step because f can change; sin(kTwoPi * f * t) would
                // give the wrong pitch during a glide.
                phase += kTwoPi * f / Synth::kSampleRate;
                const double env = std::min(1.0, t / attack) * std::exp(-t / note.decay);
                clip->samples[i] += static_cast<float>(p.amplitude * env * std::sin(phase));
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        // The last sample has left = 0 and becomes silent.
        const double left = static_cast<double>(n - 1 - i) / Synth::kSampleRate;
        if (left < fade) clip->samples[i] *= static_cast<float>(left / fade);
    }
    float peak = 0;
    for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
    // An all-silent buffer is left alone, since its peak would divide by zero.
    if (peak > 0)
        for (float& s : clip->samples) s *= 0.8f / peak;
    return clip;
}
}  // namespace

AudioClipRef Synth::Click() {
    static const AudioClipRef clip = Render("click", 0.06, {{0, 0.012, {{1800, 1}, {3600, 0.25}}}});
    return clip;
}

AudioClipRef Synth::Landing() {
    static const AudioClipRef clip = Render("landing", 0.16, {{0, 0.045, {{190, 1, 95}, {420, 0.3, 260}}}});
    return clip;
}

AudioClipRef Synth::Merging() {
    static const AudioClipRef clip =
        Render("merging", 0.3,
               {{0, 0.07, {{659.25, 1}, {1318.5, 0.3}}}, {0.07, 0.1, {{987.77, 1}, {1975.5, 0.25}}}});
    return clip;
}

AudioClipRef Synth::Coin() {
    static const AudioClipRef clip =
        Render("coin", 0.35,
               {{0, 0.05, {{987.77, 0.8}, {2963.3, 0.1}}}, {0.075, 0.12, {{1318.5, 1}, {3955.5, 0.12}}}});
    return clip;
}

}  // namespace engine
