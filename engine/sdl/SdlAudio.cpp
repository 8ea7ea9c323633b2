/*
 * Mixes clips into a float buffer for the output device and closes that device after a spell of
 * silence. Play hands a clip to the mixer on the caller's thread, and the device's own thread
 * pulls the sum through Callback. Both threads share the voices, so Play and Tick touch them under
 * the device lock. Play also moves forward the time at which sound should have ended; Tick closes
 * the device once that time plus the silence has passed, and the next Play reopens it.
 */
#include "engine/sdl/SdlAudio.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/Log.hpp"

namespace engine {

Mixer::Mixer(int outputRate, int maxVoices)
    : outputRate_(std::max(1, outputRate)), voices_(std::max(1, maxVoices)) {}

void Mixer::Add(const AudioClipRef& clip, float pitch, float volume) {
    for (Voice& v : voices_)
        if (v.done) v.clip.reset();
    // Written as !(x > 0) so that NaN is refused along with zero and negative values.
    if (!clip || clip->samples.empty() || clip->sampleRate <= 0 || !(pitch > 0) || !std::isfinite(pitch) ||
        !(volume > 0))
        return;
    // Output frames until the voice ends; a free voice gives -1 and so is picked before any busy
    // one.
    auto left = [](const Voice& v) {
        return v.done ? -1.0 : (static_cast<double>(v.clip->samples.size()) - v.position) / v.step;
    };
    Voice& slot = *std::min_element(voices_.begin(), voices_.end(),
                                    [&](const Voice& a, const Voice& b) { return left(a) < left(b); });
    slot.clip = clip;
    slot.position = 0;
    // A 22050 Hz clip at pitch 1 on a 44100 Hz output moves 0.5 samples per frame; at pitch 2 it
    // moves 1.
    slot.step = static_cast<double>(pitch) * clip->sampleRate / outputRate_;
    slot.volume = std::min(volume, 4.f);
    slot.done = false;
}

int Mixer::Playing() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.done; }));
}

void Mixer::Mix(float* out, int frames, int channels) {
    std::fill(out, out + static_cast<std::size_t>(frames) * channels, 0.f);
    for (Voice& v : voices_) {
        if (v.done) continue;
        const std::vector<float>& s = v.clip->samples;
        const double end = static_cast<double>(s.size());
        for (int f = 0; f < frames; ++f) {
            if (v.position >= end) {
                v.done = true;
                break;
            }
            const std::size_t i = static_cast<std::size_t>(v.position);
            const float frac = static_cast<float>(v.position - static_cast<double>(i));
            // After the last sample the clip blends toward 0. At position 2.25, between samples of
            // 0.4 and 0.8, the result is 0.5 before volume.
            const float a = s[i], b = i + 1 < s.size() ? s[i + 1] : 0.f;
            const float x = (a + (b - a) * frac) * v.volume;
            for (int c = 0; c < channels; ++c) out[f * channels + c] += x;
            v.position += v.step;
        }
        if (v.position >= end) v.done = true;
    }
    // Clamped only after all voices are in, so opposite signs can still cancel: 0.8 + 0.8 - 0.9
    // gives 0.7.
    for (std::size_t i = 0, n = static_cast<std::size_t>(frames) * channels; i < n; ++i)
        out[i] = std::clamp(out[i], -1.f, 1.f);
}

namespace {
// ALSA prints several lines of its own to stderr when there is no sound card; the reason
// also reaches us through SDL_GetError, so hold them back while probing.
class QuietStderr {
  public:
    QuietStderr() {
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        // Redirects only when the old descriptor was saved, as it could not be restored otherwise.
        // This affects the whole process, other threads included.
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};
}  // namespace

SdlAudio::SdlAudio(double silence) : silence_(silence) {
    std::string reason;
    {
        QuietStderr quiet;
        subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        found_ = subsystem_ && Open();
        if (!found_) {
            reason = SDL_GetError();
            // Nothing to play on: the subsystem's device-watching thread would only burn CPU.
            if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystem_ = false;
        }
    }
    if (!found_) {
        // Not a fault of the game: the log keeps it, the terminal only with --verbose.
        Log::Write("sound: no audio device (" + reason + "), running silent");
        return;
    }
    // Open from the start: the first sounds of a run come soon.
    quietFrom_ = Now();
}

SdlAudio::~SdlAudio() {
    Close();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

double SdlAudio::Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool SdlAudio::Open() {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) return false;
    channels_ = have.channels;
    // Voice steps depend on the output rate, so another rate needs a new mixer. Replacing it takes
    // no lock: SDL opens devices paused, and the callback starts with the unpause below.
    if (have.freq != mixer_.outputRate()) mixer_ = Mixer(have.freq);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::Close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // ends the device's thread
    device_ = 0;
}

void SdlAudio::Play(const AudioClipRef& clip, float pitch, float volume) {
    if (!found_) return;
    if (device_ == 0) {
        QuietStderr quiet;
        if (!Open()) return;  // the device went away: this sound is lost, the next tries again
    }
    SDL_LockAudioDevice(device_);
    mixer_.Add(clip, pitch, volume);
    SDL_UnlockAudioDevice(device_);
    // Half a second of samples at pitch 2 lasts 0.25 s. The later end is kept, so a short sound
    // does not hide a long one still playing.
    if (clip && clip->sampleRate > 0 && pitch > 0 && std::isfinite(pitch))
        quietFrom_ = std::max(quietFrom_, Now() + static_cast<double>(clip->samples.size()) /
                                                      (static_cast<double>(clip->sampleRate) * pitch));
}

void SdlAudio::Tick() {
    if (device_ == 0 || Now() < quietFrom_ + silence_) return;
    SDL_LockAudioDevice(device_);
    const bool playing = mixer_.Playing() > 0;
    SDL_UnlockAudioDevice(device_);
    if (playing) {
        quietFrom_ = Now();  // still sounding (the device started it late): look again later
        return;
    }
    // Closed without holding the lock, because closing waits for the device's thread and the
    // callback runs under that lock.
    Close();
}

std::optional<double> SdlAudio::SecondsUntilTick() const {
    if (device_ == 0) return std::nullopt;
    return std::max(0.0, quietFrom_ + silence_ - Now());
}

void SdlAudio::Callback(void* self, Uint8* stream, int bytes) {
    auto* audio = static_cast<SdlAudio*>(self);
    const int frames = bytes / static_cast<int>(sizeof(float)) / audio->channels_;
    // Counted before mixing, as Mix may finish the last voice. SDL holds the device lock around
    // the callback, so none is taken here.
    if (audio->mixer_.Playing() > 0) audio->soundCallbacks_.fetch_add(1, std::memory_order_relaxed);
    audio->mixer_.Mix(reinterpret_cast<float*>(stream), frames, audio->channels_);
}

}  // namespace engine
