// Resident memory in the window's own loop: what overlays and resizes draw is let go once
// they are closed, so playing them again and again leaves memory where it was.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/RealLoopChecks.hpp"

using realloop::PageTo;
using realloop::ResidentKb;
using testing_support::RealWindow;

namespace {

std::string Overlay(RealWindow& w) { return w.session().State()["overlay"].get<std::string>(); }

}  // namespace

TEST(RealLoopMemory, ClipsVideosThemePanelsAndResizesLeaveResidentMemoryWhereItWas) {
    app::Options o;
    o.seed = 7;
    o.adVideoSeconds = 1;
    RealWindow w(o);
    if (!w.ok()) GTEST_SKIP() << w.why();
    if (ResidentKb() == 0) GTEST_SKIP() << "no /proc/self/status here";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory resident in its quarantine";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer keeps freed memory resident in its quarantine";
#endif
#endif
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
        SDL_SetWindowSize(w.window().window(), size % 2 ? 450 : 540, size % 2 ? 800 : 960);
        ASSERT_TRUE(w.RunUntilIdle());
    };
    const auto round = [&] {
        clip();
        video();
        panel();
        resize();
    };
    // Two rounds first: one for each window size, so the text drawn at both sizes is cached.
    round();
    round();
    ASSERT_FALSE(HasFatalFailure());
    const long first = ResidentKb();
    for (int i = 2; i < 6 && !HasFatalFailure(); ++i) round();
    const long last = ResidentKb();
    EXPECT_LE(last, first + first / 10)
        << "resident memory after the first two rounds " << first << " kB, after six " << last << " kB";
}
