#pragma once
#include <memory>
#include <string>

#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/Sprite.hpp"
#include "sdk/Ads.hpp"
#include "sdk/VideoAds.hpp"
#include "shell/AdService.hpp"

namespace game {

// The one advertising service, on the object "serviceManager" that survives scene loads:
// a banner, an interstitial on every seventh request, rewarded videos whose reward buys
// the current game (code 0), the theme on offer (1) or grants 40 coins (2), and the second
// video network as the fallback.
class adControl : public engine::Component, public AdService {
  public:
    adControl();
    ~adControl() override;

    bool dataReset = false;
    engine::Ref<sdk::RewardedVideo> ad;
    std::string appId;
    std::string rewardId;
    std::string bannerId;
    std::string interstitialId;
    bool isTest = false;
    std::string deviceId;
    std::unique_ptr<sdk::BannerView> banner;
    std::unique_ptr<sdk::Interstitial> interstitial;
    std::string videoAdsId;
    static engine::Ref<adControl>& adControlS();
    int adCount = 0;
    engine::SpriteRef cursorTexture;
    bool customCursorOn = false;
    int rewardNum = 0;
    // This application's store package identifier (rateCheck).
    std::string storeId;

    void LoadReward();
    void RequestBanner();
    void RequestInterstitial();
    void ViewRewardVideo();
    void ShowInterstitial() override;
    void ShowBanner();
    void HideBanner();
    void initVideoAds();
    void ShowVideoAd();
    void ShowVideoRewarded();
    void HandleShowResult(sdk::VideoAds::ShowResult result);
    void rateCheck();
    void example();
    void showRewardVideo();
    void saveScore();
    void showLeaderboard();

    // Rewarded video.
    void OnAdLoaded();
    void OnAdFailedToLoad(const std::string& message);
    void OnAdOpening();
    void OnAdStarted();
    void OnAdRewarded();
    void OnAdClosed();
    void OnAdLeavingApplication();
    // Banner.
    void HandleOnAdLoaded_banner();
    void HandleOnAdFailedToLoad_banner(const std::string& message);
    void HandleOnAdOpened_banner();
    void HandleOnAdClosed_banner();
    void HandleOnAdLeavingApplication_banner();
    // Interstitial.
    void HandleOnAdLoaded_interstitial();
    void HandleOnAdFailedToLoad_interstitial(const std::string& message);
    void HandleOnAdOpened_interstitial();
    void HandleOnAdClosed_interstitial();
    void HandleOnAdLeavingApplication_interstitial();

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Said when a rewarded video is closed before its end.
    static constexpr const char* kClosedEarly = "Video closed early";
    static constexpr const char* kNoReward = "No reward was given";

  private:
    void GrantReward();
    bool rewardPending = false;  // a rewarded video on show has not rewarded yet
    // An interstitial on screen when a fresh one is requested stays alive until it closes.
    std::unique_ptr<sdk::Interstitial> shownInterstitial;
};

// The services on "serviceManager", or null when it or they are absent.
adControl* FindAdControl();

}  // namespace game
