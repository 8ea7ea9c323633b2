#pragma once
#include "engine/Routine.hpp"
#include "engine/UI.hpp"
#include "engine/Video.hpp"

namespace game {

// Prepares the clip, waits `waitSec` of real time once if it is not ready yet, then shows
// the player's output in `image` and plays, ready or not.
engine::Routine PlayVideoInto(engine::Ref<engine::VideoPlayer> player, engine::Ref<engine::RawImage> image,
                              float waitSec);

}  // namespace game
