#include "engine/web/WebBackend.hpp"

#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/Audio.hpp"
#include "engine/Damage.hpp"
#include "engine/Log.hpp"
#include "engine/Platform.hpp"
#include "engine/TextPrefStore.hpp"
#include "engine/web/CanvasRenderer.hpp"
#include "engine/web/JsCalls.hpp"

namespace engine::web {
namespace {

constexpr float kFrame = 1.f / 60;

// A string the page malloc'd for us.
std::optional<std::string> Take(char* p) {
    if (!p) return std::nullopt;
    std::string s(p);
    std::free(p);
    return s;
}

class LocalStorage final : public TextStorage {
  public:
    std::vector<std::string> Keys() const override {
        std::vector<std::string> keys;
        const int n = nb_storage_count();
        for (int i = 0; i < n; ++i)
            if (auto k = Take(nb_storage_key(i))) keys.push_back(std::move(*k));
        return keys;
    }
    std::optional<std::string> Get(const std::string& key) const override {
        return Take(nb_storage_get(key.c_str()));
    }
    bool Set(const std::string& key, const std::string& value) override {
        return nb_storage_set(key.c_str(), value.c_str()) != 0;
    }
    void Remove(const std::string& key) override { nb_storage_remove(key.c_str()); }
};

// Sounds through Web Audio: each clip's samples are handed over once, then played by id.
class WebAudio final : public AudioSink {
  public:
    void Play(const AudioClipRef& clip, float pitch, float volume) override {
        if (!clip || clip->samples.empty() || silent_) return;
        auto it = clips_.find(clip.get());
        if (it != clips_.end() && it->second.clip.expired()) {
            nb_audio_forget(it->second.id);  // the address was reused by a new clip
            clips_.erase(it);
            it = clips_.end();
        }
        if (it == clips_.end()) it = clips_.emplace(clip.get(), Known{clip, nextId_++}).first;
        if (!nb_audio_play(it->second.id, clip->samples.data(), static_cast<int>(clip->samples.size()),
                           clip->sampleRate, pitch, volume)) {
            silent_ = true;
            Log::Write("sound: no Web Audio in this browser, running silent");
        }
    }

  private:
    struct Known {
        std::weak_ptr<const AudioClip> clip;
        int id;
    };
    std::map<const AudioClip*, Known> clips_;
    int nextId_ = 1;
    bool silent_ = false;
};

struct Backend {
    std::function<Engine*()> start;
    Engine* engine = nullptr;
    CanvasRenderer renderer;
    ScreenFit pageFit = ScreenFit::For(kScreenWidth, kScreenHeight);  // CSS pixels, for input
    DamageTracker shown;                                              // what the canvas shows
    long long pixels = 0;                                             // drawn since start
    int frames = 0, drawn = 0;
    double lastStepMs = 0;  // when the last frame was stepped
    long dueFrames = 0;     // frames to the timer the page sleeps on, or 0
};

Backend& B() {
    static Backend b;
    return b;
}

}  // namespace

std::unique_ptr<PrefStore> OpenLocalStorage() {
    return std::make_unique<TextPrefStore>(std::make_unique<LocalStorage>());
}

std::optional<std::uint64_t> SeedFromAddress() {
    const double s = nb_url_seed();
    if (!(s >= 0)) return std::nullopt;
    return static_cast<std::uint64_t>(s);
}

Vec2 ToPage(Vec2 logical) { return B().pageFit.ToOutput(logical); }

Key KeyNamed(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
        if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
        if (c == ' ') return Key::Space;
        return Key::None;
    }
    static const std::map<std::string_view, Key> named = {
        {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right}, {"ArrowUp", Key::Up},
        {"ArrowDown", Key::Down}, {"Escape", Key::Escape},    {"Enter", Key::Enter},
        {"Tab", Key::Tab},        {"PageUp", Key::PageUp},    {"PageDown", Key::PageDown},
        {"F1", Key::F1},
    };
    auto it = named.find(name);
    return it == named.end() ? Key::None : it->second;
}

void Boot(std::function<Engine*()> start) {
    Log::AddSink([](std::string_view line) { nb_log(line.data(), static_cast<int>(line.size())); });
    Platform::SetOpenUrlHandler([](const std::string& url) {
        Log::Write("open url: " + url);
        nb_open_url(url.data(), static_cast<int>(url.size()));
    });
    B().start = std::move(start);
    nb_boot();
    nb_acquire_lock();
}

}  // namespace engine::web

// ---------------------------------------------------------------- called by the page

using engine::web::B;
using engine::web::kFrame;

extern "C" {

EMSCRIPTEN_KEEPALIVE void nb_start() {
    auto& b = B();
    if (b.engine || !b.start) return;
    engine::Audio::InstallSink(std::make_unique<engine::web::WebAudio>());
    b.engine = b.start();
    nb_run_now();
}

EMSCRIPTEN_KEEPALIVE void nb_resize(float cssWidth, float cssHeight, int pixelWidth, int pixelHeight) {
    auto& b = B();
    // The page's shape picks the logical screen; the canvas's pixels show the same one.
    const engine::Vec2 logical = engine::LogicalScreenFor(cssWidth, cssHeight);
    b.pageFit = engine::ScreenFit::For(cssWidth, cssHeight, logical);
    b.renderer.Resize(pixelWidth, pixelHeight, logical);
}

EMSCRIPTEN_KEEPALIVE void nb_redraw() { B().renderer.Invalidate(); }

// The page is shown again after it was hidden: the next frame goes on from the last one
// stepped, without the frames a timer would have caught up on while nobody saw them.
EMSCRIPTEN_KEEPALIVE void nb_page_shown() {
    auto& b = B();
    b.dueFrames = 0;
    b.lastStepMs = nb_now_ms();
}

// phase: 0 down, 1 move, 2 up; the point in CSS pixels from the canvas's top left.
EMSCRIPTEN_KEEPALIVE void nb_pointer(int phase, float x, float y) {
    auto& b = B();
    if (!b.engine) return;
    engine::PointerInput p;
    p.phase = phase == 0   ? engine::PointerInput::Phase::Down
              : phase == 1 ? engine::PointerInput::Phase::Move
                           : engine::PointerInput::Phase::Up;
    p.position = b.pageFit.ToLogical({x, y});
    b.engine->PushPointer(p);
}

EMSCRIPTEN_KEEPALIVE int nb_key(const char* name) {
    auto& b = B();
    const engine::Key k = engine::web::KeyNamed(name ? name : "");
    if (k == engine::Key::None || !b.engine) return 0;
    b.engine->PushKey(k);
    return 1;
}

// One animation frame. Returns what the page does next: 0 run the next animation frame, a
// positive number wake after that many milliseconds (only a timer waits), -1 sleep until
// input wakes it.
EMSCRIPTEN_KEEPALIVE int nb_frame(double seconds) {
    auto& b = B();
    if (!b.engine) return -1;
    const double now = nb_now_ms();
    // Woken after sleeping while a timer waited: step the frames that passed, as if every
    // frame had been stepped, so the timer is due when it should be.
    constexpr double kFrameMs = 1000.0 * kFrame;
    const bool woke = b.dueFrames > 0;
    long steps = 1;
    if (woke)
        steps = std::clamp(static_cast<long>(std::floor((now - b.lastStepMs) / kFrameMs + 1e-6)), 1L,
                           b.dueFrames);
    b.dueFrames = 0;
    b.engine->SetScreenSize(b.pageFit.logical);
    for (long i = 1; i < steps; ++i) b.engine->Step(kFrame);
    // A frame after a pause (hidden tab, slow device) advances at most a tenth of a second.
    const float dt = static_cast<float>(std::clamp(seconds, 0.0, 0.1));
    b.engine->Step(dt > 0 ? dt : kFrame);
    // After a sleep, game time stands where the steps took it: how late the wake-up came (the
    // timer's grain, the wait for the animation frame) shortens the next sleep instead of
    // slowing a clip or a falling brick down. Far behind (a stalled page), it starts afresh.
    b.lastStepMs = woke ? b.lastStepMs + static_cast<double>(steps) * kFrameMs : now;
    if (b.lastStepMs > now || now - b.lastStepMs > 100) b.lastStepMs = now;
    const engine::ScreenFit& fit = b.renderer.Fit();
    const engine::Damage damage = b.shown.Next(
        b.engine->Draw(), [&](const engine::DrawCommand& c) { return b.renderer.BoxOf(c); },
        static_cast<int>(fit.width), static_cast<int>(fit.height));
    const long long pixels = b.renderer.Draw(b.shown.last(), b.shown.lastBoxes(), damage);
    ++b.frames;
    if (pixels > 0) {
        if (++b.drawn == 1) {
            const double ms = nb_now_ms();
            nb_first_frame(ms);
            engine::Log::Write("first frame drawn after " + std::to_string(std::lround(ms)) + " ms");
        }
        b.pixels += pixels;
    }
    nb_frame_drawn(b.frames, b.drawn, static_cast<double>(b.pixels));
    // A change alone asks for no next frame: what changes every frame (a tween, input still
    // queued) says so through HasPendingWork, and what changes later through FramesUntilDue.
    if (b.renderer.NeedsFullRedraw() || b.engine->HasPendingWork()) return 0;
    const auto due = b.engine->FramesUntilDue(kFrame);
    if (!due) return -1;
    if (*due <= 1) return 0;  // the next animation frame is the one due
    b.dueFrames = *due;
    const double wait = b.lastStepMs + static_cast<double>(*due) * kFrameMs - now;
    return static_cast<int>(std::clamp(std::ceil(wait), 1.0, 1e9));
}

}  // extern "C"
