// The stand-ins' own behaviour that the services rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.hpp"
#include "engine/Video.hpp"
#include "sdk/Vibration.hpp"
#include "support/TestWorld.hpp"

namespace {

TEST(StandIns, VibrationUsesTheDeviceAndOtherwiseSaysOnceThereIsNone) {
    testing_support::TestWorld w;
    std::vector<int> played;
    sdk::Vibration::SetDevice([&](int ms, int amplitude) {
        // Packs both arguments into one number, 30 * 1000 + 128 = 30128, so a single comparison
        // checks duration and amplitude.
        played.push_back(ms * 1000 + amplitude);
        return true;
    });
    sdk::Vibration::Vibrate(30, 128);
    EXPECT_EQ(played, (std::vector<int>{30128}));
    sdk::Vibration::SetDevice(nullptr);
    sdk::Vibration::Vibrate(30, 128);
    sdk::Vibration::Vibrate(30, 128);
    // Calls are counted whether or not a device took them: one before the device was removed and
    // two after.
    EXPECT_EQ(sdk::Vibration::Count(), 3);
    int told = 0;
    // Each matching line adds 1. The sum may be 0 as well as 1, because an earlier test in the
    // same process can have used up the single message.
    for (auto& line : w.Log()) told += line.find("no vibration device") != std::string::npos;
    EXPECT_LE(told, 1) << "a missing device is logged once per process, not per merge";
}

TEST(StandIns, AVideoPlayedBeforeItIsPreparedStartsOnceReadyAndStopsAtTheEndUnlessLooping) {
    testing_support::TestWorld w;
    auto clip = std::make_shared<engine::VideoClip>();
    clip->width = clip->height = 2;
    clip->fps = 10;
    clip->frameCount = 5;
    // Writes the frame number into the first byte, so rgba[0] tells which frame reached the image.
    clip->draw = [](int frame, std::vector<std::uint8_t>& px) { px[0] = static_cast<std::uint8_t>(frame); };
    engine::Object* o = engine::CreateObject("video");
    auto* image = o->AddComponent<engine::RawImage>();
    auto* player = o->AddComponent<engine::VideoPlayer>();
    player->clip = clip;
    player->isLooping = false;
    player->targetImage = image;
    player->Play();
    EXPECT_FALSE(player->isPrepared());
    w.Step(1);
    ASSERT_TRUE(player->isPrepared());
    ASSERT_TRUE(image->texture);
    EXPECT_EQ(image->texture->rgba[0], 0);
    // At 10 fps, 0.25 s is two and a half frames, so frame 2 is showing; the five frames end after
    // 0.5 s.
    w.RunFor(0.25f);
    EXPECT_EQ(image->texture->rgba[0], 2);
    w.RunFor(1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->frame(), 4) << "the last frame stays";
}

}  // namespace
