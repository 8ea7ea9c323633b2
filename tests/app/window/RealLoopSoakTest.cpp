// A long soak of the window's own loop, run by hand (it is disabled in the suite):
//   NUMBRICK_SOAK_MINUTES=60 test_app --gtest_filter="RealLoopSoak*" --gtest_also_run_disabled_tests
//       --gtest_filter='RealLoopSoak.*'
// Every game in turn: its help clip, rewarded videos on the games still locked (broken off,
// and once a lap watched to the end, which unlocks the game), the theme panel, a resize and
// some play. A lap starts a fresh window on a fresh folder, so the locked games come back.
// Resident memory is printed once a minute; the test fails when the last lap ends more than
// 10 % above where the first one ended.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "engine/desktop/SqlitePrefStore.hpp"
#include "support/RealLoopChecks.hpp"
#include "support/TempDir.hpp"

using realloop::PageTo;
using realloop::ResidentKb;
using testing_support::RealWindow;

namespace {

std::string Overlay(RealWindow& w) {
    const auto o = w.session().State()["overlay"];
    return o.is_string() && o != "none" ? o.get<std::string>() : std::string();
}

// Closes what covers the game (a game over, the pause screen, a clip) so paging goes on.
void Calm(RealWindow& w) {
    for (int i = 0; i < 6 && !Overlay(w).empty(); ++i) {
        if (!(w.Click("howToPlayClose") || w.Click("restart") || w.Click("playAgain") || w.Click("resume")))
            w.Key(SDLK_ESCAPE);
        w.RunFor(0.4);
    }
}

double Minutes() {
    const char* m = std::getenv("NUMBRICK_SOAK_MINUTES");
    return m ? std::atof(m) : 60.0;
}

}  // namespace

TEST(RealLoopSoak, DISABLED_EveryGameWithClipsVideosPanelsAndResizesForAnHour) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Minutes() * 60));
    const auto lapLength = std::chrono::minutes(10);
    auto nextSample = start;
    std::mt19937 random(7);
    long firstLapEnd = 0, lastLapEnd = 0;
    int laps = 0, misses = 0, clips = 0, videos = 0, panels = 0, resizes = 0, moves = 0;
    const auto sample = [&] {
        if (Clock::now() < nextSample) return;
        nextSample += std::chrono::minutes(1);
        const auto minute = std::chrono::duration_cast<std::chrono::minutes>(Clock::now() - start).count();
        std::cout << "minute " << minute << " VmRSS " << ResidentKb() << " kB (laps " << laps << ", clips "
                  << clips << ", videos " << videos << ", panels " << panels << ", resizes " << resizes
                  << ", moves " << moves << ")" << std::endl;
    };

    while (Clock::now() < end && !HasFatalFailure()) {
        testing_support::TempDir dir;
        engine::OpenPrefStore(dir.path())
            ->SetString("UserProgress", R"({"coins":0,"purchasedItems":["hex","path","falling"]})");
        app::Options o;
        o.seed = 7 + laps;
        o.adVideoSeconds = 1;
        o.dataDir = dir.path().string();
        RealWindow w(o);
        if (!w.ok()) GTEST_SKIP() << w.why();
        w.RunFor(1.0);
        const auto lapEnd = std::min(end, Clock::now() + lapLength);
        int size = 0;
        for (int round = 0; Clock::now() < lapEnd && !HasFatalFailure(); ++round) {
            for (const char* id : {"hex", "path", "tap", "falling", "figures"}) {
                Calm(w);
                if (!PageTo(w, id)) {
                    std::cout << "could not page to " << id << " (overlay \"" << Overlay(w) << "\")"
                              << std::endl;
                    ++misses;
                    continue;
                }
                if (w.Click("helpButton")) {
                    w.RunFor(0.8);
                    w.Click("howToPlayClose");
                    w.RunFor(0.4);
                    ++clips;
                }
                if (w.session().State()["locked"].get<bool>() && w.Click("gamePurchase/watchAds")) {
                    // Every fourth round the video is watched to the end, which unlocks the game.
                    w.RunFor(round % 4 == 3 ? 1.6 : 0.4);
                    if (Overlay(w) == "rewardedVideo") w.Key(SDLK_ESCAPE);
                    w.RunFor(0.4);
                    ++videos;
                }
                if (w.Click("themeButton")) {
                    w.RunFor(0.4);
                    w.Key(SDLK_ESCAPE);
                    w.RunFor(0.4);
                    ++panels;
                }
                ++size;
                SDL_SetWindowSize(w.window().window(), size % 2 ? 450 : 540, size % 2 ? 800 : 960);
                w.RunFor(0.4);
                ++resizes;
                // Some play: arrow keys, and taps over the board.
                for (int i = 0; i < 12; ++i) {
                    static constexpr SDL_Keycode kKeys[] = {SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN};
                    if (random() % 2)
                        w.Key(kKeys[random() % 4]);
                    else
                        w.Click(engine::Vec2{static_cast<float>(120 + random() % 300),
                                             static_cast<float>(300 + random() % 360)});
                    w.RunFor(0.05);
                    ++moves;
                }
                sample();
            }
        }
        ++laps;
        lastLapEnd = ResidentKb();
        if (laps == 1) firstLapEnd = lastLapEnd;
        std::cout << "lap " << laps << " ended at VmRSS " << lastLapEnd << " kB" << std::endl;
    }
    EXPECT_GT(clips, 0);
    EXPECT_LT(misses, laps * 5 + 5) << "the carousel could not be paged most of the time";
    EXPECT_GT(videos, 0);
    EXPECT_LE(lastLapEnd, firstLapEnd + firstLapEnd / 10)
        << "resident memory after the first lap " << firstLapEnd << " kB, after the last " << lastLapEnd
        << " kB";
}
