#pragma once
#include "engine/Audio.hpp"

namespace engine {

// The game's sound effects, made from sine partials and envelopes instead of shipped as
// files (44100 Hz mono, peak 0.8, a few hundred milliseconds). Each sound is made at its
// first call and shared after: every game asks for the same few.
class Synth {
  public:
    static constexpr int kSampleRate = 44100;
    static AudioClipRef Click();    // a short, soft tick for buttons
    static AudioClipRef Landing();  // a low knock when a brick settles
    static AudioClipRef Merging();  // two rising bell notes when bricks join
    static AudioClipRef Coin();     // the bright two-note chime of a coin
};

}  // namespace engine
