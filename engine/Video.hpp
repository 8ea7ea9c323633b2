#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/Sprite.hpp"
#include "engine/UI.hpp"

namespace engine {

// A clip whose frames are drawn by code on demand: `draw` fills width * height RGBA pixels
// (rows top first) for a frame number in 0 .. frameCount-1.
struct VideoClip {
    std::string name;
    int width = 0, height = 0;
    float fps = 12;
    int frameCount = 0;
    std::function<void(int frame, std::vector<std::uint8_t>& rgba)> draw;
};
using VideoClipRef = std::shared_ptr<const VideoClip>;

// Plays a clip on real time (it runs on while game time is frozen) into a raw image.
class VideoPlayer : public Component {
  public:
    VideoClipRef clip;
    bool isLooping = true;
    // The image that shows the output; each new frame is put into it.
    Ref<RawImage> targetImage;

    // Starts preparing; the clip is ready from the next frame on.
    void Prepare();
    bool isPrepared() const { return prepared_; }
    // Plays from the current frame; asked before preparation it starts once prepared.
    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    int frame() const { return frame_; }
    // The current frame, or null before preparation.
    const SpriteRef& texture() const { return texture_; }

  protected:
    void Update() override;

  private:
    void Render();
    bool preparing_ = false, prepared_ = false, playing_ = false;
    int frame_ = 0;
    double clock_ = 0;
    SpriteRef texture_;
};

}  // namespace engine
