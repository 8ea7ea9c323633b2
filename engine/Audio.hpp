#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// A sound: mono float samples at `sampleRate`. Clips are synthesised at start.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

// Where sounds go. The default sink plays nothing; back ends install a real one.
class AudioSink {
  public:
    virtual ~AudioSink() = default;
    // Pitch changes the playback rate (2 = an octave up and twice as fast).
    virtual void Play(const AudioClipRef& clip, float pitch, float volume) = 0;
    // Called on the game's thread with each frame: a sink that holds a device lets it go
    // here after a while of silence.
    virtual void Tick() {}
    // Seconds of real time until the sink wants a Tick (a sleeping window wakes for it);
    // none when it needs none.
    virtual std::optional<double> SecondsUntilTick() const { return std::nullopt; }
};

class Audio {
  public:
    static void InstallSink(std::unique_ptr<AudioSink> sink);
    static AudioSink& Sink();
    // Master volume set by the active mixer snapshot (0 = muted).
    static float MasterVolume();
    static void SetMasterVolume(float v);
    // Sounds started so far (tests can check that a sound played).
    static int PlayCount();
    static void Play(const AudioClipRef& clip, float pitch, float volume);
};

}  // namespace engine
