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
    // Optional: the part of every frame that never changes, drawn once per player; `draw`
    // then draws each frame over a copy of it.
    std::function<void(std::vector<std::uint8_t>& rgba)> background;
};
using VideoClipRef = std::shared_ptr<const VideoClip>;

// Makes the frames of a clip as sprites. Each frame is a new sprite, so back ends and damage
// see the change, but its pixels reuse those of an earlier frame that nothing shows any more,
// and the clip's background is drawn once and copied.
class ClipFrames {
  public:
    SpriteRef Draw(const VideoClipRef& clip, int frame);
    // Lets go of the background and the kept frames.
    void Clear();

  private:
    std::weak_ptr<const VideoClip> backgroundOf_;
    std::vector<std::uint8_t> background_;
    std::vector<std::shared_ptr<Sprite>> recent_;  // the last frames made, oldest first
};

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
    ClipFrames frames_;
};

}  // namespace engine
