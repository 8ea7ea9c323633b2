#pragma once
#include "engine/Video.hpp"

namespace game {

// The tutorial clip, drawn by code: one turn of the path game on a small board. A finger
// picks the lone 2, sends it along a free path next to three 2s, and the four merge into 8.
engine::VideoClipRef MakeTutorialClip();

}  // namespace game
