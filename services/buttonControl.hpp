#pragma once
#include "engine/Object.hpp"

namespace game {

// Scene-button forwarders to the services on "serviceManager", looked up at each call.
class buttonControl : public engine::Component {
  public:
    void showIntistitial();
    // Plays a rewarded video with the reward code already set.
    void viewRewardVideo();
    void showVideoRewardVideo();
    void showVideoAd();
    void showLeaderboard();
    void reportScore(int val);
};

}  // namespace game
