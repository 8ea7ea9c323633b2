#pragma once
#include <string>

#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"
#include "ui/ScoreReporter.hpp"

namespace game {

// The games service on "serviceManager": sign-in of the player (automatic once the player
// has asked for the leaderboard), the player's picture, the leaderboard and score reports.
class PlayService : public engine::Component, public ScoreReporter {
  public:
    engine::Ref<engine::RawImage> myImage;
    std::string leaderBoardId;
    bool bWaitingForAuth = false;

    void call_playStart();
    engine::Routine playStart();
    void doAutoLogin();
    void OnBtnLoginClicked();
    void OnBtnLogoutClicked();
    void AuthenticateCallback(bool sucess);
    engine::Routine UserPictureLoad();
    void ShowLeaderboardUI();
    void reportScore(int score) override;

  protected:
    void Awake() override;
    void Start() override;
};

PlayService* FindPlayService();

}  // namespace game
