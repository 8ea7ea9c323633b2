#include "engine/Video.hpp"

#include "engine/Engine.hpp"
#include "engine/Time.hpp"

namespace engine {

void VideoPlayer::Prepare() {
    if (prepared_ || !clip || clip->frameCount <= 0) return;
    preparing_ = true;
    if (Engine::HasCurrent()) Engine::Current().RequestFrames();
}

void VideoPlayer::Play() {
    playing_ = true;
    if (!prepared_) Prepare();
    // Asked from a routine, after this frame's Update: the next frame must still come.
    if (Engine::HasCurrent()) Engine::Current().RequestFrames();
}

void VideoPlayer::Stop() {
    playing_ = false;
    frame_ = 0;
    clock_ = 0;
}

void VideoPlayer::Render() {
    if (!clip || !clip->draw) return;
    auto s = std::make_shared<Sprite>();
    s->name = clip->name;
    s->shape = SpriteShape::Bitmap;
    s->width = clip->width;
    s->height = clip->height;
    s->rgba.assign(static_cast<size_t>(clip->width) * static_cast<size_t>(clip->height) * 4, 0);
    clip->draw(frame_, s->rgba);
    texture_ = std::move(s);
    if (targetImage) targetImage->texture = texture_;
}

void VideoPlayer::Update() {
    if (preparing_) {
        preparing_ = false;
        prepared_ = true;
        frame_ = 0;
        Render();
    }
    if (!prepared_ || !playing_ || !clip || clip->fps <= 0) return;
    clock_ += Time::unscaledDeltaTime();
    const double perFrame = 1.0 / clip->fps;
    int next = frame_;
    while (clock_ >= perFrame) {
        clock_ -= perFrame;
        ++next;
    }
    if (next >= clip->frameCount) {
        if (!isLooping) {
            playing_ = false;
            return;
        }
        next %= clip->frameCount;
    }
    // Nothing changes on screen until the clip's next frame is due.
    Engine::Current().RequestFrameIn(perFrame - clock_, true);
    if (next == frame_) return;
    frame_ = next;
    Render();
}

}  // namespace engine
