/*
 * Starts a video on an image from a routine that tolerates losing either object while it waits:
 * without the player it ends, without the image it still plays.
 */
#include "services/VideoRoutine.hpp"

namespace game {

engine::Routine PlayVideoInto(engine::Ref<engine::VideoPlayer> player, engine::Ref<engine::RawImage> image,
                              float waitSec) {
    if (!player) co_return;
    player->Prepare();
    if (!player->isPrepared()) co_await engine::RealSeconds{waitSec};
    if (!player) co_return;
    if (image) image->texture = player->texture();
    player->targetImage = image;
    player->Play();
}

}  // namespace game
