#pragma once
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"
#include "engine/Video.hpp"

namespace game {

// Plays the tutorial over the screen on the very first start ("tutorialOn" absent).
class tutorialControl : public engine::Component {
  public:
    engine::Ref<engine::Object> tutorialGroup;
    engine::Ref<engine::RawImage> rawImage;
    engine::Ref<engine::VideoPlayer> videoPlayer;
    float waitSec = 0.5f;

    void call_play_tutorial();
    engine::Routine playVideo_tutorial();
    void closeTutorial();

  protected:
    void Start() override;
};

}  // namespace game
