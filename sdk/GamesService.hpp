#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Object.hpp"
#include "engine/Sprite.hpp"

namespace sdk {

// A stand-in for a platform games service: a local player signs in under the name of
// Settings::playerName and gets a generated picture; a leaderboard keeps each player's best
// score once, and its screen shows the signed-in player's best and rank above the leaders.
// Its data lives in the preference store under keys starting "sdk.".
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

    // Opens the leaderboard screen (only for a signed-in player). `more` (when set) adds the
    // game's own part to the screen, below kServicePartBottom and above the close button.
    static void ShowLeaderboard(const std::string& leaderboardId,
                                std::function<void(engine::Object& screen)> more = nullptr);
    // Keeps `score` as the signed-in player's best when it beats the one kept.
    static void ReportScore(std::int64_t score, const std::string& leaderboardId,
                            std::function<void(bool success)> done);

    struct Standing {
        std::string player;
        std::int64_t score = 0;
        bool operator==(const Standing&) const = default;
    };
    // Each player's best once, highest first: the best kKept players, and the signed-in
    // player's own entry wherever it ranks.
    static std::vector<Standing> Leaders(const std::string& leaderboardId);
    // The scores of Leaders.
    static std::vector<std::int64_t> BestScores(const std::string& leaderboardId);
    // The signed-in player's rank (1 for the best; players with equal scores share one), 0
    // without a signed-in player or a score of theirs.
    static int Rank(const std::string& leaderboardId);
    static constexpr int kKept = 10;
    // The service's part of the leaderboard screen stays above this height over the screen's
    // centre; its close button stands at kCloseY.
    static constexpr float kServicePartBottom = 130;
    static constexpr float kCloseY = -320;
};

}  // namespace sdk
