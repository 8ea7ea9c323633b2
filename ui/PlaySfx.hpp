#pragma once
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"

namespace game {

// Plays a sound at a random pitch, so repeated effects do not sound the same.
class PlaySfx : public engine::Component {
  public:
    // Configured.
    engine::Ref<engine::AudioSource> source;
    float minPitch = 1;
    float maxPitch = 1;
    bool playOnAwake = true;

    void Play();

  protected:
    void OnEnable() override;
};

}  // namespace game
