/*
 * Simulates ad loading and showing. A load waits in Deliver, then NextLoadFills decides its
 * outcome, which goes out as a Loaded or FailedToLoad event. Banners, interstitials and the
 * rewarded video share the load counter in Net(), so loading one kind shifts the fill pattern of
 * the others. A full-screen ad must be loaded before Show, which uses it up; a banner builds its
 * strip when it first fills and afterwards only toggles it. The video counts down in Update, and
 * closing it before zero ends it without a reward.
 */
#include "sdk/Ads.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Platform.hpp"
#include "engine/Time.hpp"
#include "sdk/Settings.hpp"
#include "sdk/StandIn.hpp"

namespace sdk {
namespace {

// Per-engine state of the network: initialised or not, and how many loads were asked.
class Network : public engine::Component {
  public:
    bool initialized = false;
    long loads = 0;
};

Network& Net() { return Host::Get().State<Network>(); }

// Runs `fn` on the host later unless `owner` died first.
void Deliver(const engine::Lifetime& owner, float seconds, std::function<void()> fn) {
    // The callbacks passed in hold raw pointers and references into the owner, so the token is
    // tested right before the call. A load still pending when its ad dies ends with no event.
    std::weak_ptr<void> alive = owner.token();
    Host::Get().After(seconds, [alive, fn = std::move(fn)] {
        if (!alive.expired()) fn();
    });
}

constexpr const char* kAdvertiserPage = "https://example.org/stand-in-advertiser";

}  // namespace

void Ads::Initialize(const std::string& appId) {
    Net().initialized = true;
    engine::Log::Write("ads stand-in: initialised for " + appId);
}

bool Ads::Initialized() { return Net().initialized; }

bool NextLoadFills(std::string& why) {
    const Settings& s = Settings::Current();
    // This and the initialisation check return before the counter moves, so such failures do not
    // use up a step of the fill pattern.
    if (s.adFail) {
        why = "Forced failure (stand-in setting)";
        return false;
    }
    if (!Net().initialized) {
        why = "Not initialised";
        return false;
    }
    // The n-th load fills when floor(n * rate) steps up: rate 0.5 fills every second one.
    const long n = ++Net().loads;
    // With a rate in 0..1 the floor rises by at most one per load. At 0.25, load 3 gives
    // floor(0.75) = 0 and load 4 gives 1, so loads 4, 8 and 12 fill.
    const double rate = std::clamp(s.adFillRate, 0.0, 1.0);
    if (std::floor(static_cast<double>(n) * rate) > std::floor(static_cast<double>(n - 1) * rate))
        return true;
    why = "No fill";
    return false;
}

namespace {

// A full-screen ad loads one at a time, and not again while a loaded one waits to be shown.
template <class Ad>
void LoadFullScreen(Ad& ad, bool& loading, bool& loaded) {
    // A repeated request is dropped without an event of its own; the pending load still reports.
    if (loading || loaded) return;
    loading = true;
    Deliver(ad, Settings::Current().loadSeconds, [&ad, &loading, &loaded] {
        // Cleared before any event is raised, so a FailedToLoad handler can call Load again at
        // once. In the same way loaded is set before Loaded, so that handler can call Show.
        loading = false;
        std::string why;
        if (!NextLoadFills(why)) {
            ad.FailedToLoad.Raise(why);
            return;
        }
        loaded = true;
        ad.Loaded.Raise();
    });
}

}  // namespace

// ---------------------------------------------------------------- banner

BannerView::BannerView(std::string unitId, BannerSize, BannerPosition) : unitId_(std::move(unitId)) {}

BannerView::~BannerView() {
    // The strip is exempt from scene unloading, so the view has to remove it. The engine is
    // checked first because the view may outlive it.
    if (strip_ && engine::Engine::HasCurrent()) engine::Destroy(strip_.get());
}

void BannerView::Load(const AdRequest&) {
    // Without a loading guard, each call reports its own result and counts as a load. Further
    // fills reuse the strip, and a failed one leaves an existing strip in place.
    Deliver(*this, Settings::Current().loadSeconds, [this] {
        std::string why;
        if (!NextLoadFills(why)) {
            FailedToLoad.Raise(why);
            return;
        }
        loaded_ = true;
        Build();
        Loaded.Raise();
    });
}

void BannerView::Build() {
    if (strip_) return;
    engine::Object* strip = engine::CreateObject("banner");
    engine::DontDestroyOnLoad(strip);
    // Anchored across the full width of the bottom edge with the pivot at its foot, so the height
    // extends upwards from the edge.
    strip->rect().setAnchorMin({0, 0});
    strip->rect().setAnchorMax({1, 0});
    strip->rect().setPivot({0.5f, 0});
    strip->rect().setAnchoredPosition({0, 0});
    strip->rect().setSizeDelta({0, kBannerStripHeight});
    strip->AddComponent<engine::Image>()->color = {0.16f, 0.17f, 0.2f, 1};
    engine::Object* ad = Box("bannerAd", strip, {0, 0}, {320, 50}, {0.93f, 0.95f, 0.99f, 1}, false);
    Caption(ad, "Text", "Ad: stand-in banner, tap to visit", 15, {0, 0}, {320, 50}, {0.15f, 0.2f, 0.45f, 1});
    ad->AddComponent<engine::Button>()->onClick.Add(*ad, [this] {
        Opened.Raise();
        LeavingApplication.Raise();
        engine::Platform::OpenURL(kAdvertiserPage);
        Closed.Raise();
    });
    // Hide may have been called while the load was pending; the strip then starts out inactive.
    strip->SetActive(!hidden_);
    strip_ = strip;
}

void BannerView::Show() {
    hidden_ = false;
    if (strip_) strip_->SetActive(true);
}

void BannerView::Hide() {
    hidden_ = true;
    if (strip_) strip_->SetActive(false);
}

bool BannerView::Visible() const { return strip_ && strip_->activeSelf(); }

// ---------------------------------------------------------------- interstitial

Interstitial::Interstitial(std::string unitId) : unitId_(std::move(unitId)) {}

Interstitial::~Interstitial() {
    if (screen_ && engine::Engine::HasCurrent()) engine::Destroy(screen_.get());
}

void Interstitial::Load(const AdRequest&) { LoadFullScreen(*this, loading_, loaded_); }

void Interstitial::Show() {
    // Nothing is raised when no ad is ready or one is on screen. Since loaded_ is cleared here,
    // the next ad can be loaded while this one shows.
    if (!loaded_ || screen_) return;
    loaded_ = false;
    engine::Object* root = OpenOverlay("interstitialAd", [this] { Close(); });
    Caption(root, "Title", "Advertisement", 40, {0, 160}, {500, 60})->bold = true;
    Caption(root, "Hint", "stand-in interstitial: nothing is shown or recorded", 18, {0, 110}, {500, 30},
            {0.8f, 0.8f, 0.85f, 1});
    engine::Object* art = Box("Art", root, {0, -10}, {300, 180}, {0.3f, 0.45f, 0.8f, 1});
    Caption(art, "Text", "YOUR AD HERE", 30, {0, 0}, {300, 180})->bold = true;
    PlainButton(root, "interstitialClose", "CLOSE", {0, -190}, {220, 68})->onClick.Add(*root, [this] {
        Close();
    });
    screen_ = root;
    Opened.Raise();
}

void Interstitial::Close() {
    if (!screen_) return;
    engine::Destroy(screen_.get());
    // Emptied before Closed is raised, so a handler sees Showing() as false and can show another
    // loaded ad. It also makes a second Close do nothing.
    screen_ = nullptr;
    Closed.Raise();
}

// ---------------------------------------------------------------- rewarded video

RewardedVideo& RewardedVideo::Instance() { return Host::Get().State<RewardedVideo>(); }

void RewardedVideo::Load(const AdRequest& request, const std::string&) {
    // Recorded even when the load itself is then dropped as a duplicate.
    lastRequest_ = request;
    LoadFullScreen(*this, loading_, loaded_);
}

void RewardedVideo::Show() {
    if (!loaded_ || screen_) return;
    loaded_ = false;
    rewarded_ = false;
    // A zero or negative length counts as 0; the reward then comes from the next Update, not from
    // inside Show.
    remaining_ = std::max(0.f, Settings::Current().videoSeconds);
    engine::Object* root = OpenOverlay("rewardedVideo", [this] { Close(); });
    Caption(root, "Title", "Rewarded video", 40, {0, 200}, {500, 60})->bold = true;
    Caption(root, "Hint", "stand-in video: watch to the end for the reward", 18, {0, 150}, {500, 30},
            {0.8f, 0.8f, 0.85f, 1});
    engine::Object* screen = Box("Screen", root, {0, 0}, {400, 225}, {0.12f, 0.14f, 0.2f, 1});
    // The pivot is on the left edge, so widening from 0 to 380 grows the bar rightwards only, from
    // -190 to 190.
    Box("Progress", screen, {-190, -100}, {0, 10}, {0.95f, 0.75f, 0.2f, 1}, false)
        ->rect()
        .setPivot({0, 0.5f});
    Caption(screen, "Countdown", "", 30, {0, 10}, {380, 60})->bold = true;
    PlainButton(root, "rewardedVideoVisit", "VISIT ADVERTISER", {0, -150}, {300, 56})
        ->onClick.Add(*root, [this] {
            LeavingApplication.Raise();
            engine::Platform::OpenURL(kAdvertiserPage);
        });
    PlainButton(root, "rewardedVideoClose", "CLOSE", {0, -230}, {220, 68})->onClick.Add(*root, [this] {
        Close();
    });
    screen_ = root;
    // ShowProgress needs both screen_ and length_, so they are set before it is called.
    length_ = remaining_;
    ShowProgress();
    Opening.Raise();
    Started.Raise();
    engine::Engine::Current().RequestFrames();
}

void RewardedVideo::ShowProgress() {
    if (!screen_) return;
    const float left = std::max(0.f, remaining_);
    // With 12 of 30 seconds left the width is 380 * (1 - 0.4) = 228. A zero length gives the full
    // bar instead of a division by zero.
    if (engine::Object* bar = screen_->FindChild("Screen/Progress"))
        bar->rect().setSizeDelta({length_ > 0 ? 380 * (1 - left / length_) : 380, 10});
    if (engine::Object* text = screen_->FindChild("Screen/Countdown"))
        text->GetComponent<engine::Text>()->text =
            rewarded_ ? "Reward earned"
                      : "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s";
}

// The countdown runs in the frame's update, so whatever the reward changes (a game made
// anew) is settled under the overlay in the same frame.
void RewardedVideo::Update() {
    if (!screen_ || rewarded_) return;
    engine::Engine::Current().RequestFrames();
    // Unscaled time keeps the countdown independent of the game's time scale.
    remaining_ = std::max(0.f, remaining_ - engine::Time::unscaledDeltaTime());
    if (remaining_ > 0) {
        ShowProgress();
        return;
    }
    // Set before the event so the reward is given once per showing; the overlay stays until it is
    // closed.
    rewarded_ = true;
    ShowProgress();
    Rewarded.Raise(AdReward{});
}

void RewardedVideo::Close() {
    if (!screen_) return;
    engine::Destroy(screen_.get());
    screen_ = nullptr;
    remaining_ = 0;
    Closed.Raise();
}

}  // namespace sdk
