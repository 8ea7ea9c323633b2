/*
 * Simulates a video-ad network that shows one screen at a time. Show opens an overlay and starts
 * Play, which counts down in unscaled time and only marks the video finished. The screen stays
 * until its close action calls End, which hands the caller the result chosen from that mark. The
 * state sits in one component on the shared host, and a Show before Initialize fails at once.
 */
#include "sdk/VideoAds.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Time.hpp"
#include "sdk/Settings.hpp"
#include "sdk/StandIn.hpp"

namespace sdk {
namespace {

class VideoNetwork : public engine::Component {
  public:
    bool initialized = false;
    engine::Ref<engine::Object> screen;
    std::function<void(VideoAds::ShowResult)> done;
    bool finished = false;

    // Screen and callback are cleared before the callback runs, so it can call Show again and not
    // be refused over the old screen. A second close finds no screen and does nothing.
    void End(VideoAds::ShowResult result) {
        if (!screen) return;
        engine::Destroy(screen.get());
        screen = nullptr;
        auto callback = std::move(done);
        done = {};
        if (callback) callback(result);
    }

    // Watches its own ref to the screen: closing early ends the loop without setting `finished`,
    // and a later video's screen is not mistaken for this one.
    engine::Routine Play(engine::Ref<engine::Object> shown, float length) {
        float remaining = length;
        while (shown && remaining > 0) {
            // Rounded up, so 4.2 s left reads "5 s" and zero is not shown while time remains.
            if (engine::Object* t = shown->FindChild("Countdown"))
                t->GetComponent<engine::Text>()->text =
                    std::to_string(static_cast<int>(std::ceil(remaining))) + " s";
            engine::Engine::Current().RequestFrames();
            co_await engine::NextFrame{};
            remaining -= engine::Time::unscaledDeltaTime();
        }
        if (!shown) co_return;
        finished = true;
        if (engine::Object* t = shown->FindChild("Countdown"))
            t->GetComponent<engine::Text>()->text = "Finished";
    }
};

VideoNetwork& Net() { return Host::Get().State<VideoNetwork>(); }

}  // namespace

void VideoAds::Initialize(const std::string& gameId, bool testMode) {
    Net().initialized = true;
    engine::Log::Write("video ads stand-in: initialised for game " + gameId +
                       (testMode ? " (test mode)" : ""));
}

bool VideoAds::IsReady(const std::string&) {
    return Net().initialized && !Settings::Current().videoAdsFail && !Net().screen;
}

void VideoAds::Show(const std::string& placement, std::function<void(ShowResult)> done) {
    VideoNetwork& net = Net();
    if (!IsReady(placement)) {
        if (done) done(ShowResult::Failed);
        return;
    }
    const bool rewarded = placement == kRewardedPlacement;
    net.finished = false;
    net.done = std::move(done);
    VideoNetwork* n = &net;
    auto close = [n] { n->End(n->finished ? ShowResult::Finished : ShowResult::Skipped); };
    engine::Object* root = OpenOverlay("videoAd", close);
    Caption(root, "Title", rewarded ? "Rewarded video" : "Video ad", 40, {0, 200}, {500, 60})->bold = true;
    Caption(root, "Hint", "second stand-in network: closing early skips the video", 18, {0, 150}, {500, 30},
            {0.8f, 0.8f, 0.85f, 1});
    Box("Screen", root, {0, 0}, {400, 225}, {0.2f, 0.12f, 0.16f, 1});
    Caption(root, "Countdown", "", 30, {0, 0}, {380, 60})->bold = true;
    PlainButton(root, "videoAdClose", "CLOSE", {0, -200}, {220, 68})->onClick.Add(*root, close);
    net.screen = root;
    // With 15 s set, a rewarded video lasts 15 s and any other 5 s; a negative setting becomes 0,
    // which skips the countdown.
    const float length = std::max(0.f, Settings::Current().videoSeconds) / (rewarded ? 1.f : 3.f);
    net.StartRoutine(net.Play(root, length));
}

}  // namespace sdk
