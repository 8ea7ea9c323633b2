#pragma once
// The debug log lines that players' reports, the tests and the tools read: written exactly
// as they stand here, Korean included, and a line that ends in a space or a colon is
// followed by its value. Never reword one; add a new line instead.

namespace game::logline {

// Games and the shell.
inline constexpr const char* kGameOver = "게임오버";
inline constexpr const char* kRestartClick = "리스타트 클릭";
inline constexpr const char* kCurrent = "current ";
inline constexpr const char* kSpeedTap = "스피드값 tap ";
inline constexpr const char* kSpeedSwipe = "스피드값 swipe ";
inline constexpr const char* kMerge = "머지";
inline constexpr const char* kMerge5 = "머지5";
inline constexpr const char* kTapSave = "탭저장 ";
inline constexpr const char* kSwipeSave = "스와이프저장 ";

// Prices, purchases, themes and counters.
inline constexpr const char* kUpdateButton = "업데이트 버튼";
inline constexpr const char* kPriceType = "프라이스타입 ";
inline constexpr const char* kOnBuyClick = "온바이클릭";
inline constexpr const char* kRewardButton = "리워드버튼";
inline constexpr const char* kThemeClick = "씸클릭";
inline constexpr const char* kTopScore = "탑스코어 : ";

// The games service and the tutorial.
inline constexpr const char* kPlayServiceNotSignedIn = "플레이서비스 인증이 안되어있다.";
inline constexpr const char* kLoginFail = "Login Fail";
inline constexpr const char* kReportScore = "report score ";
inline constexpr const char* kReportScoreFail = "report score fail";
inline constexpr const char* kSaveScore = "세이브 스코어";
inline constexpr const char* kTutorial = "튜토리얼 ";

// Ads: the house ads' counter, requests and the rewarded video.
inline constexpr const char* kAdCountReset = "에이디카운트 초기화";
inline constexpr const char* kAdCount = "에이디카운트 ";
inline constexpr const char* kInterstitialInput = "전면광고 입력";
inline constexpr const char* kBanner = "banner";
inline constexpr const char* kViewAd = "View Ad";
inline constexpr const char* kAdIsNotLoaded = "Ad is Not Loaded";
inline constexpr const char* kShowInterstitial = "ShowInterstitial";
inline constexpr const char* kNotLoadedInterstitial = "NOT Loaded Interstitial";
inline constexpr const char* kAdFail = "AD FAIL";
inline constexpr const char* kAdFailedToShow = "The ad failed to be shown.";
inline constexpr const char* kAdSkipped = "The ad was skipped before reaching the end.";
inline constexpr const char* kAdShown = "The ad was successfully shown.";
inline constexpr const char* kOnAdLoaded = "OnAdLoaded";
inline constexpr const char* kOnAdFailedToLoad = "OnAdFailedToLoad";
inline constexpr const char* kOnAdOpening = "OnAdOpening";
inline constexpr const char* kOnAdStarted = "OnAdStarted";
inline constexpr const char* kOnAdRewarded = "OnAdRewarded";
inline constexpr const char* kOnAdClosed = "OnAdClosed";
inline constexpr const char* kOnAdLeavingApplication = "OnAdLeavingApplication";

// Ads: the banner's and the interstitial's events.
inline constexpr const char* kBannerLoaded = "HandleAdLoaded event received_banner";
inline constexpr const char* kBannerFailed = "HandleFailedToReceiveAd_banner event received with message: ";
inline constexpr const char* kBannerOpened = "HandleAdOpened event received_banner";
inline constexpr const char* kBannerClosed = "HandleAdClosed event received_banner";
inline constexpr const char* kBannerLeaving = "HandleAdLeavingApplication event received_banner";
inline constexpr const char* kInterstitialLoaded = "HandleAdLoaded event received_interstitial";
inline constexpr const char* kInterstitialFailed = "interstitial Failed : ";
inline constexpr const char* kInterstitialOpened = "HandleAdOpened event received";
inline constexpr const char* kInterstitialClosed = "HandleAdClosed event received";
inline constexpr const char* kInterstitialLeaving = "HandleAdLeavingApplication event received";

}  // namespace game::logline
