// Found by the soak: a tap on PLAY AGAIN in the first frame after the game ended was lost,
// as the button only listens from its Start and pointers came before Start in a frame.
#include <gtest/gtest.h>

#include "engine/desktop/SqlitePrefStore.hpp"
#include "support/TempDir.hpp"
#include "tools/soak/Soak.hpp"

TEST(PlayAgain, TakesTheFirstTapAfterTheGameEnds) {
    // No two equal neighbours and three free cells: one move and its three drops fill the board.
    testing_support::TempDir dir;
    std::string f;
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y) {
            const bool empty = y == 0 && (x == 0 || x == 1 || x == 2);
            f += std::string(f.empty() ? "" : ",") + (empty ? "0" : std::to_string(16 << ((x + 2 * y) % 4)));
        }
    engine::OpenPrefStore(dir.path())->SetString("path", R"({"score":40,"topScore":40,"field":[)" + f + "]}");
    tools::soak::Table t(dir.path(), 7);
    t.TapCell({3, 0});
    t.TapCell({2, 0});
    int frames = 0;
    while (!t.State()["gameOver"].get<bool>() && frames < 600) {
        t.Frames(1);
        ++frames;
    }
    ASSERT_TRUE(t.State()["gameOver"].get<bool>());
    EXPECT_TRUE(t.TapObject("gameOver/playAgain"));
    t.Frames(2);
    EXPECT_FALSE(t.State()["gameOver"].get<bool>()) << "the first tap was lost";
    EXPECT_EQ(t.GameId(), "path");
}
