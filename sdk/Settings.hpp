#pragma once
#include <string>

namespace sdk {

// How the stand-in services behave, so every path of the game around them can be run:
// the main reads them from the command line and the environment at start; never stored.
struct Settings {
    double adFillRate = 1;      // share of ad loads that succeed, 0..1
    bool adFail = false;        // every ad load of the advertising stand-in fails
    float videoSeconds = 15;    // length of a rewarded video
    float loadSeconds = 0.5f;   // time an ad load takes (real time)
    bool videoAdsFail = false;  // the second video-ad stand-in is never ready
    bool gamesFail = false;     // sign-in and score reports of the games service fail
    std::string playerName = "Player";

    // The settings of the running game, owned by game::Runtime (throws when none is running).
    static Settings& Current();
    // The runtime's hook: `settings` serve until replaced or cleared (null).
    static void SetCurrent(Settings* settings);
};

}  // namespace sdk
