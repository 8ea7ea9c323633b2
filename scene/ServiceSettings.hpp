#pragma once
#include <string>
#include <utility>
#include <vector>

namespace scene {

// Deployment settings of the services: store identifiers, the leaderboard, the house ads.
// The scene receives them from its main; it reads nothing itself.
struct ServiceSettings {
    bool dataReset = false;
    std::string storeId = "org.numbrick.puzzles";
    std::string leaderboardId = "numbrick.best";
    // Store package identifier and title of each house ad.
    std::vector<std::pair<std::string, std::string>> houseAds = {
        {"org.numbrick.sudoku", "Number Place"}, {"org.numbrick.solitaire", "Card Solitaire"}};
};

}  // namespace scene
