#pragma once
#include <functional>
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
    // The game's own part of the leaderboard screen, set by the scene.
    std::function<void(engine::Object& screen)> boardPart;

    void call_playStart();
    engine::Routine playStart();
    void doAutoLogin();
    void OnBtnLoginClicked();
    void OnBtnLogoutClicked();
    void AuthenticateCallback(bool sucess);
    engine::Routine UserPictureLoad();
    void ShowLeaderboardUI();
    // The leaderboard button, after ShowLeaderboardUI: without a signed-in player the board
    // opens once the sign-in under way succeeds, and a press after a failed one tries again.
    void LeaderboardPressed();
    void reportScore(int score) override;

  protected:
    void Awake() override;
    void Start() override;

  private:
    void SignIn();
    // Reports the best score of every game once, then calls `then`.
    void ReportBests(std::function<void()> then);
    bool signingIn = false, signInFailed = false, boardAsked = false;
};

PlayService* FindPlayService();

}  // namespace game
