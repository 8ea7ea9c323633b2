// The frames of a clip drawn by code: each a new sprite over a background drawn once, with the
// pixels of frames no one shows any more reused.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "engine/Video.hpp"

namespace {

// A 2 x 2 clip: the background fills every byte with `fill`; a frame writes its number into
// byte 0, and into byte 1 on even frames only.
std::shared_ptr<engine::VideoClip> Clip(std::uint8_t fill, int& backgrounds) {
    auto clip = std::make_shared<engine::VideoClip>();
    clip->width = clip->height = 2;
    clip->frameCount = 10;
    clip->background = [fill, &backgrounds](std::vector<std::uint8_t>& px) {
        ++backgrounds;
        for (auto& b : px) b = fill;
    };
    clip->draw = [](int frame, std::vector<std::uint8_t>& px) {
        px[0] = static_cast<std::uint8_t>(frame);
        if (frame % 2 == 0) px[1] = static_cast<std::uint8_t>(100 + frame);
    };
    return clip;
}

TEST(ClipFrames, EachFrameIsANewSpriteOverTheBackgroundAndAFrameStillShownKeepsItsPixels) {
    int backgrounds = 0;
    const auto clip = Clip(7, backgrounds);
    engine::ClipFrames frames;
    const engine::SpriteRef first = frames.Draw(clip, 0);
    engine::SpriteRef last = first;
    std::set<const std::uint8_t*> buffers;
    for (int f = 1; f < 10; ++f) {
        SCOPED_TRACE(f);
        engine::SpriteRef s = frames.Draw(clip, f);
        ASSERT_EQ(s->rgba.size(), 16u);
        EXPECT_NE(s, last);
        EXPECT_NE(s->id, last->id) << "back ends key their textures by id";
        EXPECT_EQ(s->rgba[0], f);
        EXPECT_EQ(s->rgba[1], f % 2 == 0 ? 100 + f : 7) << "an earlier frame's pixels show through";
        EXPECT_EQ(s->rgba[15], 7);
        buffers.insert(s->rgba.data());
        last = std::move(s);
    }
    EXPECT_EQ(backgrounds, 1) << "the background is drawn once per clip";
    EXPECT_EQ(first->rgba[0], 0) << "a frame still held was drawn over";
    EXPECT_EQ(first->rgba[1], 100);
    EXPECT_LE(buffers.size(), 3u) << "the pixels of frames no one holds are reused";

    int others = 0;
    const auto other = Clip(9, others);
    EXPECT_EQ(frames.Draw(other, 1)->rgba[15], 9) << "another clip draws its own background";
    EXPECT_EQ(others, 1);
    frames.Clear();
    EXPECT_EQ(frames.Draw(clip, 1)->rgba[1], 7);
    EXPECT_EQ(backgrounds, 2) << "cleared, the background is drawn again";
}

}  // namespace
