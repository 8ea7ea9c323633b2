// A board changes only by the player's moves: paging away and back, a restart not yet played
// on and a locked game bought from its preview all show the board that was dealt.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/AppRun.hpp"

namespace {

using app_test::AppRun;
using app_test::Json;

TEST(SameBoard, EveryGameShowsTheBoardItWasDealtUntilThePlayerMoves) {
    testing_support::TempDir dir;
    AppRun run(dir);
    const size_t games = run.State()["games"].size();
    ASSERT_GE(games, 2u);

    // Round the carousel twice: every game, locked ones included, shows its board again.
    std::map<std::string, Json> dealt;
    for (size_t i = 0; i < games; ++i) {
        const Json s = run.State();
        dealt[s["game"]] = s["field"];
        run.Do("tap next\nframes 2");
    }
    std::string locked;
    for (size_t i = 0; i < games; ++i) {
        const Json s = run.State();
        EXPECT_EQ(s["field"], dealt[s["game"]]) << s["game"];
        if (s["locked"] == true && locked.empty()) locked = s["game"];
        run.Do("tap next\nframes 2");
    }

    // A restart deals a new board, which then stays as it is.
    const std::string shown = run.State()["game"];
    run.Do("tap restartButton\nframes 3");
    ASSERT_EQ(run.State()["game"], shown);
    const Json restarted = run.State()["field"];
    EXPECT_NE(restarted, dealt[shown]) << "a restart is a new board";
    run.Do("tap next\nframes 2\ntap previous\nframes 2");
    EXPECT_EQ(run.State()["field"], restarted);

    // Bought from its preview, a game goes on from the board the preview showed.
    ASSERT_FALSE(locked.empty()) << "the carousel has a locked game";
    for (size_t i = 0; i < games && run.State()["game"] != locked; ++i) run.Do("tap next\nframes 2");
    ASSERT_EQ(run.State()["locked"], true);
    run.Do("key A\nframes 2");
    ASSERT_EQ(run.State()["locked"], false);
    EXPECT_EQ(run.State()["field"], dealt[locked]);
}

}  // namespace
