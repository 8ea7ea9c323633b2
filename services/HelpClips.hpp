#pragma once
#include <string>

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

}  // namespace game
