// Resident memory in the window's own loop: what overlays and resizes draw is let go once
// they are closed, so playing them again and again leaves memory where it was.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "window/RealLoopChecks.hpp"

using realloop::PageTo;
using testing_support::RealWindow;

namespace {

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return 0;
}

std::string Overlay(RealWindow& w) { return w.session().State()["overlay"].get<std::string>(); }

}  // namespace

TEST(RealLoopMemory, ClipsVideosThemePanelsAndResizesLeaveResidentMemoryWhereItWas) {
    app::Options o;
    o.seed = 7;
    o.adVideoSeconds = 1;
    RealWindow w(o);
    if (!w.ok()) GTEST_SKIP() << w.why();
    if (ResidentKb() == 0) GTEST_SKIP() << "no /proc/self/status here";
    ASSERT_TRUE(w.RunUntilIdle());
    ASSERT_TRUE(PageTo(w, "tap"));
    ASSERT_TRUE(w.RunUntilIdle());

    const auto clip = [&] {
        ASSERT_TRUE(w.Click("helpButton"));
        ASSERT_TRUE(w.RunFor(0.8)) << "the loop went idle under a playing clip";
        ASSERT_EQ(Overlay(w), "howToPlay");
        ASSERT_TRUE(w.Click("howToPlayClose"));
        ASSERT_TRUE(w.RunUntilIdle());
    };
    const auto video = [&] {
        ASSERT_TRUE(w.Click("gamePurchase/watchAds"));
        ASSERT_TRUE(w.RunFor(0.2));
        ASSERT_EQ(Overlay(w), "rewardedVideo");
        w.Key(SDLK_ESCAPE);
        ASSERT_TRUE(w.RunUntilIdle());
    };
    const auto panel = [&] {
        ASSERT_TRUE(w.Click("themeButton"));
        ASSERT_TRUE(w.RunUntilIdle());
        w.Key(SDLK_ESCAPE);
        ASSERT_TRUE(w.RunUntilIdle());
    };
    int size = 0;
    const auto resize = [&] {
        ++size;
        SDL_SetWindowSize(w.window().window(), 400 + 40 * (size % 5), 700 + 60 * (size % 4));
        ASSERT_TRUE(w.RunUntilIdle());
    };
    const auto round = [&] {
        clip();
        video();
        panel();
        resize();
    };
    round();
    ASSERT_FALSE(HasFatalFailure());
    const long first = ResidentKb();
    for (int i = 1; i < 5 && !HasFatalFailure(); ++i) round();
    const long last = ResidentKb();
    EXPECT_LE(last, first + first / 10)
        << "resident memory after the first round " << first << " kB, after five " << last << " kB";
}
