/*
 * Draws a new pitch before each play, whether started by enabling or by a call.
 */
#include "ui/PlaySfx.hpp"

#include "engine/Random.hpp"

namespace game {

void PlaySfx::OnEnable() {
    if (playOnAwake) Play();
}

void PlaySfx::Play() {
    if (!source) return;
    source->pitch = engine::Random::Range(minPitch, maxPitch);
    source->Play();
}

}  // namespace game
