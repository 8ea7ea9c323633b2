#pragma once
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"
#include "engine/Video.hpp"

namespace game {

// Plays a video into an image whenever its object starts.
class uiVideoPlayer : public engine::Component {
  public:
    engine::Ref<engine::RawImage> rawImage;
    engine::Ref<engine::VideoPlayer> videoPlayer;
    float waitSec = 0;

    engine::Routine playVideo();

  protected:
    void Start() override;
};

}  // namespace game
