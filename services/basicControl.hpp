#pragma once
#include "engine/Object.hpp"
#include "shell/VibrationService.hpp"

namespace game {

// Thin service access for the games and scene buttons, on the object "basicManager". It
// holds no references: each call looks up "serviceManager".
class basicControl : public engine::Component, public VibrationService {
  public:
    void showLeaderboard();
    // Sets the reward code (0 current game, 1 theme on offer, 2 coins) and asks for a video.
    void viewRewardVideo(int val);
    void dataReset();
    // "Coin ammount" += val, apart from the saved progress's coins.
    void addCoin(int val);
    // The leaderboard button: from now on every start signs in.
    void rankButtonOn();
    // Vibrates the device for `val` milliseconds at amplitude 128.
    void OnVibrate(int val) override;
};

}  // namespace game
