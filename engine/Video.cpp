#include "engine/Video.hpp"

#include <cstddef>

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
    frames_.Clear();
    frame_ = 0;
    clock_ = 0;
}

namespace {
// Frames kept for their pixels: the one shown, the one the last frame's picture still holds,
// and one spare.
constexpr std::size_t kKeptFrames = 3;
}  // namespace

SpriteRef ClipFrames::Draw(const VideoClipRef& c, int frame) {
    const VideoClip& clip = *c;
    const std::size_t bytes =
        static_cast<std::size_t>(clip.width) * static_cast<std::size_t>(clip.height) * 4;
    auto s = std::make_shared<Sprite>();
    s->name = clip.name;
    s->shape = SpriteShape::Bitmap;
    s->width = clip.width;
    s->height = clip.height;
    for (auto it = recent_.begin(); it != recent_.end(); ++it)
        if (it->use_count() == 1) {  // held by nothing else: no one can see its pixels change
            s->rgba = std::move((*it)->rgba);
            recent_.erase(it);
            break;
        }
    if (clip.background) {
        if (backgroundOf_.lock() != c || background_.size() != bytes) {
            background_.assign(bytes, 0);
            clip.background(background_);
            backgroundOf_ = c;
        }
        s->rgba.assign(background_.begin(), background_.end());
    } else {
        s->rgba.assign(bytes, 0);
    }
    if (clip.draw) clip.draw(frame, s->rgba);
    if (recent_.size() >= kKeptFrames) recent_.erase(recent_.begin());
    recent_.push_back(s);
    return s;
}

void ClipFrames::Clear() {
    backgroundOf_.reset();
    background_ = {};
    recent_ = {};
}

void VideoPlayer::Render() {
    if (!clip || !clip->draw) return;
    texture_ = frames_.Draw(clip, frame_);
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
