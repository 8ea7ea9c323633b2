#include "services/adControl.hpp"

#include "board/Saturate.hpp"
#include "engine/Cursor.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "records/UserProgress.hpp"
#include "services/StorePage.hpp"
#include "shell/GameSelector.hpp"
#include "ui/LogLines.hpp"
#include "ui/MonetizeButton.hpp"
#include "ui/Notice.hpp"
#include "ui/SceneNames.hpp"

namespace game {

namespace {
constexpr int kRewardCoins = 40;
}

adControl::adControl()
    : appId("standin-app~0000000001"),
      rewardId("standin-unit/rewarded-0001"),
      bannerId("standin-unit/banner-0001"),
      interstitialId("standin-unit/interstitial-0001"),
      videoAdsId("1000001") {}

adControl::~adControl() = default;

engine::Ref<adControl>& adControl::adControlS() {
    // Created on first use, so it does not depend on the order in which static objects are
    // initialised.
    static engine::Ref<adControl> instance;
    return instance;
}

adControl* FindAdControl() {
    engine::Object* o = engine::Find(names::kServiceManager);
    return o ? o->GetComponent<adControl>() : nullptr;
}

void adControl::Awake() {
    // A second copy, such as one brought by a reloaded scene, removes its whole object, and with
    // it any other service attached there.
    if (adControlS()) {
        engine::Destroy(&object());
        return;
    }
    adControlS() = this;
    engine::DontDestroyOnLoad(&object());
    // The wipe comes before the defaults, so "noAds" is missing afterwards and is written again at
    // once.
    if (dataReset) engine::Prefs::DeleteAll();
    if (!engine::Prefs::HasKey("noAds")) {
        engine::Prefs::SetInt("noAds", 0);
        // ShowInterstitial does not count in this key but in the member adCount, which begins at 0
        // in a new component.
        engine::Prefs::SetInt("adCount", 0);
    }
}

void adControl::Start() {
    if (customCursorOn) engine::Cursor::SetTexture(cursorTexture, {0, 0});
    sdk::Ads::Initialize(appId);
    ad = &sdk::RewardedVideo::Instance();
    // The handlers are attached before LoadReward, so a result that arrives at once is not missed.
    ad->Loaded.Add(*this, [this] { OnAdLoaded(); });
    ad->FailedToLoad.Add(*this, [this](std::string m) { OnAdFailedToLoad(m); });
    ad->Opening.Add(*this, [this] { OnAdOpening(); });
    ad->Started.Add(*this, [this] { OnAdStarted(); });
    ad->Rewarded.Add(*this, [this](sdk::AdReward) { OnAdRewarded(); });
    ad->Closed.Add(*this, [this] { OnAdClosed(); });
    ad->LeavingApplication.Add(*this, [this] { OnAdLeavingApplication(); });
    LoadReward();
    // "noAds" holds back only the banner and the interstitial; rewarded videos are loaded either
    // way, as the player asks for those.
    if (engine::Prefs::GetInt("noAds") == 0) {
        RequestBanner();
        RequestInterstitial();
    }
    initVideoAds();
}

void adControl::Update() {
    if (engine::Input::GetKeyDown(engine::Key::C)) engine::Cursor::SetVisible(!engine::Cursor::visible());
    // Releases the interstitial that RequestInterstitial set aside, once it has left the screen.
    if (shownInterstitial && !shownInterstitial->Showing()) shownInterstitial.reset();
}

void adControl::OnDestroy() {
    // The stand-ins' views are scene objects: remove them while the scene still exists.
    banner.reset();
    interstitial.reset();
    shownInterstitial.reset();
}

void adControl::LoadReward() {
    sdk::AdRequest request;
    // Test devices are named only when isTest is on and a deviceId is set; otherwise the request
    // goes out without them.
    if (isTest) {
        if (!deviceId.empty())
            request.testDevices = {sdk::AdRequest::kSimulator, deviceId};
        else
            engine::Log::Write("");
    }
    if (ad) ad->Load(request, rewardId);
}

void adControl::RequestBanner() {
    banner =
        std::make_unique<sdk::BannerView>(bannerId, sdk::BannerSize::Standard, sdk::BannerPosition::Bottom);
    banner->Loaded.Add(*this, [this] { HandleOnAdLoaded_banner(); });
    banner->FailedToLoad.Add(*this, [this](std::string m) { HandleOnAdFailedToLoad_banner(m); });
    banner->Opened.Add(*this, [this] { HandleOnAdOpened_banner(); });
    banner->Closed.Add(*this, [this] { HandleOnAdClosed_banner(); });
    banner->LeavingApplication.Add(*this, [this] { HandleOnAdLeavingApplication_banner(); });
    banner->Load({});
    engine::Log::Write(logline::kBanner);
}

void adControl::RequestInterstitial() {
    // Assigning a new ad to interstitial destroys the old one, so an ad still on screen is moved
    // aside first. ShowInterstitial relies on this, because it requests the next ad right after
    // Show.
    if (interstitial && interstitial->Showing()) shownInterstitial = std::move(interstitial);
    interstitial = std::make_unique<sdk::Interstitial>(interstitialId);
    interstitial->Loaded.Add(*this, [this] { HandleOnAdLoaded_interstitial(); });
    interstitial->FailedToLoad.Add(*this, [this](std::string m) { HandleOnAdFailedToLoad_interstitial(m); });
    interstitial->Opened.Add(*this, [this] { HandleOnAdOpened_interstitial(); });
    interstitial->Closed.Add(*this, [this] { HandleOnAdClosed_interstitial(); });
    interstitial->LeavingApplication.Add(*this, [this] { HandleOnAdLeavingApplication_interstitial(); });
    interstitial->Load({});
}

void adControl::ViewRewardVideo() {
    if (ad && ad->IsLoaded()) {
        engine::Log::Write(logline::kViewAd);
        rewardPending = true;
        ad->Show();
        return;
    }
    engine::Log::Write(logline::kAdIsNotLoaded);
    LoadReward();
    ShowVideoRewarded();
}

void adControl::ShowInterstitial() {
    engine::Log::Write(logline::kInterstitialInput);
    if (engine::Prefs::GetInt("noAds") != 0) return;
    if (adCount >= 6) {
        adCount = 0;
        if (interstitial && interstitial->IsLoaded()) {
            interstitial->Show();
            RequestInterstitial();
        } else {
            engine::Log::Write(logline::kNotLoadedInterstitial);
            RequestInterstitial();
            ShowVideoAd();
        }
        engine::Log::Write(logline::kShowInterstitial);
    } else {
        adCount = SaturatingAdd(adCount, 1);
    }
}

void adControl::ShowBanner() {
    if (banner) banner->Show();
}

void adControl::HideBanner() {
    if (banner) banner->Hide();
}

void adControl::initVideoAds() { sdk::VideoAds::Initialize(videoAdsId, false); }

void adControl::ShowVideoAd() {
    // Without a ready video the call does nothing, and the caller is not told.
    if (sdk::VideoAds::IsReady()) sdk::VideoAds::Show();
}

void adControl::ShowVideoRewarded() {
    if (sdk::VideoAds::IsReady(sdk::VideoAds::kRewardedPlacement)) {
        sdk::VideoAds::Show(sdk::VideoAds::kRewardedPlacement,
                            [self = engine::Ref<adControl>(this)](sdk::VideoAds::ShowResult r) {
                                if (self) self->HandleShowResult(r);
                            });
        return;
    }
    initVideoAds();
    engine::Log::Write(logline::kAdFail);
}

void adControl::HandleShowResult(sdk::VideoAds::ShowResult result) {
    switch (result) {
        case sdk::VideoAds::ShowResult::Failed:
            engine::Log::Write(logline::kAdFailedToShow);
            break;
        case sdk::VideoAds::ShowResult::Skipped:
            engine::Log::Write(logline::kAdSkipped);
            Notice::Say(kClosedEarly, kNoReward);
            break;
        case sdk::VideoAds::ShowResult::Finished:
            engine::Log::Write(logline::kAdShown);
            GrantReward();
            break;
    }
}

void adControl::GrantReward() {
    switch (rewardNum) {
        case 2: {
            auto& progress = UserProgress::Current();
            progress.SetCoins(SaturatingAdd(progress.Coins(), kRewardCoins));
            break;
        }
        case 1: {
            // Only an open theme offer can take the reward; otherwise it is lost.
            engine::Object* o = engine::Find(names::kThemeOffer);
            auto* button = o && o->activeInHierarchy() ? o->GetComponent<MonetizeButton>() : nullptr;
            if (button)
                button->reward_themePurchase();
            else
                engine::Log::Write("theme reward lost: no theme offer open");
            break;
        }
        case 0: {
            engine::Object* o = engine::Find(names::kGameSelector);
            if (auto* selector = o ? o->GetComponent<GameSelector>() : nullptr)
                selector->reward_purchaseGame();
            break;
        }
        default:
            break;
    }
}

// An empty or malformed storeId is logged by OpenStorePage and opens nothing.
void adControl::rateCheck() { OpenStorePage(storeId); }

void adControl::example() {
    // Uses the component found on "serviceManager" rather than this one, and does nothing if there
    // is none; showRewardVideo does the same.
    if (adControl* s = FindAdControl()) s->ShowInterstitial();
}

void adControl::showRewardVideo() {
    if (adControl* s = FindAdControl()) s->ViewRewardVideo();
}

void adControl::saveScore() { engine::Log::Write(logline::kSaveScore); }

void adControl::showLeaderboard() {}

void adControl::OnAdLoaded() { engine::Log::Write(logline::kOnAdLoaded); }
void adControl::OnAdFailedToLoad(const std::string&) { engine::Log::Write(logline::kOnAdFailedToLoad); }
void adControl::OnAdOpening() { engine::Log::Write(logline::kOnAdOpening); }
void adControl::OnAdStarted() { engine::Log::Write(logline::kOnAdStarted); }
void adControl::OnAdRewarded() {
    rewardPending = false;
    GrantReward();
    engine::Log::Write(logline::kOnAdRewarded);
}
void adControl::OnAdClosed() {
    engine::Log::Write(logline::kOnAdClosed);
    if (rewardPending) Notice::Say(kClosedEarly, kNoReward);
    rewardPending = false;
    LoadReward();
}
void adControl::OnAdLeavingApplication() { engine::Log::Write(logline::kOnAdLeavingApplication); }

void adControl::HandleOnAdLoaded_banner() { engine::Log::Write(logline::kBannerLoaded); }
void adControl::HandleOnAdFailedToLoad_banner(const std::string& message) {
    engine::Log::Write(logline::kBannerFailed + message);
}
void adControl::HandleOnAdOpened_banner() { engine::Log::Write(logline::kBannerOpened); }
void adControl::HandleOnAdClosed_banner() { engine::Log::Write(logline::kBannerClosed); }
void adControl::HandleOnAdLeavingApplication_banner() { engine::Log::Write(logline::kBannerLeaving); }

void adControl::HandleOnAdLoaded_interstitial() { engine::Log::Write(logline::kInterstitialLoaded); }
void adControl::HandleOnAdFailedToLoad_interstitial(const std::string& message) {
    engine::Log::Write(logline::kInterstitialFailed + message);
}
void adControl::HandleOnAdOpened_interstitial() { engine::Log::Write(logline::kInterstitialOpened); }
void adControl::HandleOnAdClosed_interstitial() {
    engine::Log::Write(logline::kInterstitialClosed);
    RequestInterstitial();
}
void adControl::HandleOnAdLeavingApplication_interstitial() {
    engine::Log::Write(logline::kInterstitialLeaving);
}

}  // namespace game
