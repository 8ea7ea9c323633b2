#include "services/basicControl.hpp"

#include "board/Saturate.hpp"
#include "engine/Prefs.hpp"
#include "sdk/Vibration.hpp"
#include "services/PlayService.hpp"
#include "services/adControl.hpp"

namespace game {

void basicControl::showLeaderboard() {
    if (PlayService* play = FindPlayService()) play->ShowLeaderboardUI();
}

void basicControl::viewRewardVideo(int val) {
    adControl* ads = FindAdControl();
    if (!ads) return;
    // Must precede the request, since the reward is chosen from rewardNum when the video ends.
    ads->rewardNum = val;
    ads->ViewRewardVideo();
}

void basicControl::dataReset() { engine::Prefs::DeleteAll(); }

void basicControl::addCoin(int val) {
    engine::Prefs::SetInt("Coin ammount", SaturatingAdd(engine::Prefs::GetInt("Coin ammount", 0), val));
}

void basicControl::rankButtonOn() {
    // Stored first because call_playStart tests it. ShowLeaderboardUI then serves a signed-in
    // player, and LeaderboardPressed one who is not.
    engine::Prefs::SetInt("rankCheck", 1);
    if (PlayService* play = FindPlayService()) {
        play->call_playStart();
        play->ShowLeaderboardUI();
        play->LeaderboardPressed();
    }
}

void basicControl::OnVibrate(int val) { sdk::Vibration::Vibrate(val, 128); }

}  // namespace game
