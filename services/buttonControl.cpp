/*
 * Forwards button presses to the advertising and play services; a press does nothing while its
 * service is absent.
 */
#include "services/buttonControl.hpp"

#include "services/PlayService.hpp"
#include "services/adControl.hpp"

namespace game {

void buttonControl::showIntistitial() {
    if (adControl* ads = FindAdControl()) ads->ShowInterstitial();
}
void buttonControl::viewRewardVideo() {
    if (adControl* ads = FindAdControl()) ads->ViewRewardVideo();
}
void buttonControl::showVideoRewardVideo() {
    // Goes straight to the second video network, without trying the first. The reward is again the
    // one set in rewardNum.
    if (adControl* ads = FindAdControl()) ads->ShowVideoRewarded();
}
void buttonControl::showVideoAd() {
    if (adControl* ads = FindAdControl()) ads->ShowVideoAd();
}
void buttonControl::showLeaderboard() {
    if (PlayService* play = FindPlayService()) play->ShowLeaderboardUI();
}
void buttonControl::reportScore(int val) {
    if (PlayService* play = FindPlayService()) play->reportScore(val);
}

}  // namespace game
