#pragma once
#include <string>
#include <utility>
#include <vector>


namespace app {

// Deployment settings of the services: store identifiers, the leaderboard, the house ads.
struct ServiceSettings {
    bool dataReset = false;
    std::string storeId = "org.numbrick.puzzles";
    std::string leaderboardId = "numbrick.best";
    // Store package identifier and title of each house ad.
    std::vector<std::pair<std::string, std::string>> houseAds = {
        {"org.numbrick.sudoku", "Number Place"}, {"org.numbrick.solitaire", "Card Solitaire"}};
    // The settings of the running game (kept by its game::Runtime).
    static ServiceSettings& Current();
};


// The service object "serviceManager"; built first, so a data reset runs before anything
// reads the saved progress.
void BuildServiceManager();
// The services' scene part: leaderboard and help buttons, the rating, tutorial and
// house-ad overlays, the purchase buttons' videos and room for the banner.
void BuildServices();

// Name of the overlay on top ("none" when none): the driver's state.
std::string OverlayShown();

}  // namespace app
