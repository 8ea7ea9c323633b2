#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Sprite.hpp"

namespace sdk {

// A stand-in for a platform games service: a local player signs in under the name of
// Settings::playerName and gets a generated picture; a leaderboard screen lists the best
// scores it was sent. Its data lives in the preference store under keys starting "sdk.".
// Results arrive a little later on the main thread, as from a real service.
class GamesService {
  public:
    struct ClientConfig {
        bool savedGames = false;
    };
    static constexpr const char* kScoresKey = "sdk.games.scores";
    static constexpr const char* kPlayerKey = "sdk.games.player";

    static void Initialize(const ClientConfig& config);
    static void SetDebugLog(bool on);
    static void Activate();
    static bool Active();

    // Signs in the local player; fails when the service is not active or Settings::gamesFail.
    static void Authenticate(std::function<void(bool success)> done);
    static bool IsAuthenticated();
    static void SignOut();
    static std::string UserName();
    // The player's picture; null until it has been made, a frame or two after sign-in.
    static engine::SpriteRef UserImage();

    // Opens the leaderboard screen (only for a signed-in player).
    static void ShowLeaderboard(const std::string& leaderboardId);
    static void ReportScore(std::int64_t score, const std::string& leaderboardId,
                            std::function<void(bool success)> done);
    // The best scores kept for a leaderboard, highest first.
    static std::vector<std::int64_t> BestScores(const std::string& leaderboardId);
    static constexpr int kKept = 10;
};

}  // namespace sdk
