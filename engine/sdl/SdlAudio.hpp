#pragma once
#include <SDL.h>

#include <atomic>
#include <optional>
#include <vector>

#include "engine/Audio.hpp"

namespace engine {

// Sums the sounds that are playing into an output buffer. Pitch is the playback rate, done
// by resampling with linear interpolation. Mix() runs on the audio device's thread and
// neither allocates nor frees; clips of finished voices are let go in Add(), on the game's
// thread.
class Mixer {
  public:
    explicit Mixer(int outputRate = 44100, int maxVoices = 32);
    // Starts a sound; when every voice is busy the one nearest its end makes room.
    void Add(const AudioClipRef& clip, float pitch, float volume);
    // Writes `frames` frames of `channels` interleaved floats (mono copied to every channel).
    void Mix(float* out, int frames, int channels);
    int Playing() const;
    int outputRate() const { return outputRate_; }

  private:
    struct Voice {
        AudioClipRef clip;
        double position = 0;  // in clip samples
        double step = 1;      // clip samples per output frame
        float volume = 1;
        bool done = true;
    };
    int outputRate_;
    std::vector<Voice> voices_;  // fixed size: no allocation while mixing
};

// The desktop's sound: the default output device fed by a Mixer. Without a device (build
// machines, servers) it logs once and stays silent; the game does not notice.
//
// An open device runs a thread that mixes all the while, silence too; so the device is
// closed once `silence` seconds have passed with nothing playing, and opened again by the
// next sound.
class SdlAudio : public AudioSink {
  public:
    static constexpr double kSilence = 2.0;

    explicit SdlAudio(double silence = kSilence);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void Play(const AudioClipRef& clip, float pitch, float volume) override;
    void Tick() override;
    std::optional<double> SecondsUntilTick() const override;
    // A device was found at start (sounds play).
    bool HasDevice() const { return found_; }
    // The device is open now (its thread runs).
    bool IsOpen() const { return device_ != 0; }
    // Device callbacks that had a sound to mix (tests and the bench see sound reach it).
    long SoundCallbacks() const { return soundCallbacks_.load(); }

  private:
    static void Callback(void* self, Uint8* stream, int bytes);
    static double Now();
    bool Open();
    void Close();
    bool subsystem_ = false;
    bool found_ = false;
    SDL_AudioDeviceID device_ = 0;
    int channels_ = 2;
    double silence_;
    double quietFrom_ = 0;  // when the last sound started ends
    Mixer mixer_;
    std::atomic<long> soundCallbacks_{0};
};

}  // namespace engine
