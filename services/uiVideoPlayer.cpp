/*
 * Starts a routine that hands the player, image and wait to PlayVideoInto.
 */
#include "services/uiVideoPlayer.hpp"

#include "services/VideoRoutine.hpp"

namespace game {

void uiVideoPlayer::Start() { StartRoutine(playVideo()); }

engine::Routine uiVideoPlayer::playVideo() { return PlayVideoInto(videoPlayer, rawImage, waitSec); }

}  // namespace game
