// The overlays in the window's own loop: their waits run on real time with no input (a
// rewarded video's countdown, the tutorial clip), what they change is on screen, and once
// they are done or closed the loop sleeps again.
#include <gtest/gtest.h>

#include <string>

#include "engine/UI.hpp"
#include "engine/Video.hpp"
#include "support/RealLoopChecks.hpp"
#include "support/TempDir.hpp"

using realloop::PageTo;
using realloop::ShowsTheState;
using testing_support::RealWindow;

namespace {

std::string Overlay(RealWindow& w) { return w.session().State()["overlay"].get<std::string>(); }

std::string Countdown(RealWindow& w) {
    engine::Object* o = w.engine().Find("rewardedVideo");
    engine::Object* c = o ? o->FindChild("Screen/Countdown") : nullptr;
    auto* t = c ? c->GetComponent<engine::Text>() : nullptr;
    return t ? t->text : "(no countdown)";
}

}  // namespace

TEST(RealLoopOverlays, ARewardedVideoCountsDownAndUnlocksTheGameWithNoInputThenTheLoopSleeps) {
    app::Options o;
    o.seed = 7;
    o.adVideoSeconds = 1;
    RealWindow w(o);
    if (!w.ok()) GTEST_SKIP() << w.why();
    ASSERT_TRUE(w.RunUntilIdle()) << "start-up, the video loaded";
    ASSERT_TRUE(PageTo(w, "tap"));
    ASSERT_TRUE(w.RunUntilIdle());
    ASSERT_TRUE(w.session().State()["locked"].get<bool>()) << "the video-priced game is locked on a new run";

    // Closed early with Escape: no reward, and the loop sleeps once the next video has loaded.
    ASSERT_TRUE(w.Click("gamePurchase/watchAds"));
    ASSERT_TRUE(w.RunFor(0.2)) << "the loop went idle under a running countdown";
    ASSERT_EQ(Overlay(w), "rewardedVideo");
    w.Key(SDLK_ESCAPE);
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_EQ(Overlay(w), "none");
    EXPECT_TRUE(w.session().State()["locked"].get<bool>()) << "a video closed early grants nothing";
    EXPECT_TRUE(ShowsTheState(w)) << "closed early";

    ASSERT_TRUE(w.Click("gamePurchase/watchAds"));
    ASSERT_TRUE(w.RunFor(0.3)) << "the loop went idle under a running countdown";
    ASSERT_EQ(Overlay(w), "rewardedVideo");
    EXPECT_EQ(Countdown(w), "Reward in 1 s");
    EXPECT_TRUE(w.session().State()["locked"].get<bool>()) << "no reward before the end";
    EXPECT_TRUE(ShowsTheState(w)) << "counting down";

    // The rest of the second passes with no input; then nothing is left to wait for.
    const long steps = w.loop().steps();
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_GE(w.loop().steps() - steps, 30) << "the countdown's remaining frames were stepped";
    EXPECT_EQ(Countdown(w), "Reward earned");
    EXPECT_FALSE(w.session().State()["locked"].get<bool>()) << "the reward bought the game";
    EXPECT_EQ(Overlay(w), "rewardedVideo") << "the video stays until closed";
    EXPECT_FALSE(w.loop().NextPlan().deadline.has_value());
    EXPECT_TRUE(ShowsTheState(w)) << "rewarded";

    ASSERT_TRUE(w.Click("rewardedVideoClose"));
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_EQ(Overlay(w), "none");
    EXPECT_EQ(w.session().State()["timeScale"].get<double>(), 1.0) << "the bought game's time runs";
    EXPECT_TRUE(ShowsTheState(w)) << "closed";
}

// The tutorial ends by its PLAY button or by Escape.
class TutorialClosedBy : public ::testing::TestWithParam<bool> {};

TEST_P(TutorialClosedBy, TheFirstStartTutorialPlaysUntilClosedThenTheLoopSleeps) {
    const bool byEscape = GetParam();
    app::Options o;
    o.seed = 7;
    RealWindow w(o, RealWindow::FirstStart::ShowTutorial);
    if (!w.ok()) GTEST_SKIP() << w.why();
    // The clip starts after its half-second wait for preparation, on real time.
    ASSERT_TRUE(w.RunFor(0.1)) << "the loop went idle before the clip played";
    ASSERT_EQ(Overlay(w), "tutorialGroup");
    engine::Object* group = w.engine().Find("tutorialGroup");
    ASSERT_NE(group, nullptr);
    auto* player = group->GetComponentInChildren<engine::VideoPlayer>();
    ASSERT_NE(player, nullptr);
    // Short runs: a loaded machine steps fewer frames a second.
    for (double t = 0; t < 5 && !player->isPlaying(); t += 0.1)
        ASSERT_TRUE(w.RunFor(0.1)) << "the loop went idle before the clip played";
    EXPECT_TRUE(player->isPlaying());
    const int frame = player->frame();
    ASSERT_TRUE(w.RunFor(0.4)) << "the loop went idle under a playing clip";
    EXPECT_NE(player->frame(), frame) << "the clip moves on with no input";
    EXPECT_TRUE(ShowsTheState(w)) << "playing";

    if (byEscape)
        w.Key(SDLK_ESCAPE);
    else
        ASSERT_TRUE(w.Click("tutorialClose"));
    ASSERT_TRUE(w.RunUntilIdle()) << "a closed tutorial must let the loop sleep";
    EXPECT_EQ(Overlay(w), "none");
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(w.session().State()["timeScale"].get<double>(), 1.0);
    EXPECT_FALSE(w.engine().Find("pauseScreen")->activeSelf()) << "Escape closed the tutorial only";
    EXPECT_FALSE(w.loop().NextPlan().deadline.has_value());
    EXPECT_TRUE(ShowsTheState(w)) << "closed";
}

INSTANTIATE_TEST_SUITE_P(RealLoopOverlays, TutorialClosedBy, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Escape" : "PlayButton"; });
