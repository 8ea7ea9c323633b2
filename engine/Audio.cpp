/*
 * Sends sounds to one process-wide sink, silent until another is installed, with their volume
 * scaled by the master volume.
 */
#include "engine/Audio.hpp"

namespace engine {
namespace {
class SilentSink : public AudioSink {
  public:
    void Play(const AudioClipRef&, float, float) override {}
};
std::unique_ptr<AudioSink>& SinkSlot() {
    static std::unique_ptr<AudioSink> sink = std::make_unique<SilentSink>();
    return sink;
}
float masterVolume = 1.f;
int playCount = 0;
}  // namespace

void Audio::InstallSink(std::unique_ptr<AudioSink> sink) {
    // Null brings back the silent sink, so Sink can always dereference the slot.
    SinkSlot() = sink ? std::move(sink) : std::make_unique<SilentSink>();
}
AudioSink& Audio::Sink() { return *SinkSlot(); }
float Audio::MasterVolume() { return masterVolume; }
void Audio::SetMasterVolume(float v) { masterVolume = v; }
int Audio::PlayCount() { return playCount; }
void Audio::Play(const AudioClipRef& clip, float pitch, float volume) {
    // Counted before the checks, so muted sounds and null clips count too.
    ++playCount;
    if (clip && masterVolume > 0) Sink().Play(clip, pitch, volume * masterVolume);
}

}  // namespace engine
