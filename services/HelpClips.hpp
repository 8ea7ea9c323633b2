#pragma once
#include <string>
#include <vector>

#include "engine/Video.hpp"

namespace game {

// What the help screen shows for one game: a short clip drawn by code of one turn, and its
// rule in one line.
struct HelpClip {
    engine::VideoClipRef clip;
    std::string caption;
};

// The help of the game with carousel id `gameId` ("path", "hex", "tap", "falling",
// "figures"); the path game's for any other id. Each clip is made once and shared; its
// frames are drawn only while it plays.
const HelpClip& HelpFor(const std::string& gameId);

// Every key the help screen lists, a line each: the app's, then the game's own.
std::vector<std::string> HelpKeys(const std::string& gameId);

}  // namespace game
