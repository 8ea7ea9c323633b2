// The rules' shared core: a game's own generator, and the game log as it is read and written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/GameLog.hpp"
#include "rules/GameRandom.hpp"
#include "rules/Verify.hpp"

namespace {

using game::rules::GameLog;
using game::rules::GameRandom;

TEST(GameRandom, ASeedAndItsStateReplayTheSameDrawsAndRangesHoldTheirBounds) {
    GameRandom a(42), b(42);
    for (int i = 0; i < 1000; ++i) {
        const int x = a.Range(-3, 4);
        ASSERT_EQ(x, b.Range(-3, 4));
        ASSERT_GE(x, -3);
        ASSERT_LT(x, 4);
        const float f = a.Value();
        ASSERT_EQ(f, b.Value());
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    // The state alone carries on the sequence, as a saved record does.
    GameRandom resumed(a.State());
    EXPECT_EQ(resumed.Range(0, 1000000), a.Range(0, 1000000));
    // An empty range answers its bottom, and still draws, so later draws do not shift.
    GameRandom c(7), d(7);
    EXPECT_EQ(c.Range(5, 5), 5);
    d.Next();
    EXPECT_EQ(c.Next(), d.Next());
    // The widest range does not overflow.
    EXPECT_GE(GameRandom(1).Range(INT32_MIN, INT32_MAX), INT32_MIN);
}

TEST(GameLog, WritesCompactVersionedJsonAndReadsItBack) {
    GameLog log;
    log.game = "path";
    log.config = {{"bricksToMerge", 4}};
    log.seed = 18446744073709551615ull;
    log.start = game::rules::Json{{"score", 12}};
    log.moves = {{0, 0, 1, 1}, {2, 2, 3, 3}};
    const std::string text = log.ToJson();
    EXPECT_EQ(text, R"({"v":1,"game":"path","config":{"bricksToMerge":4},"seed":18446744073709551615,)"
                    R"("start":{"score":12},"moves":[[0,0,1,1],[2,2,3,3]]})");
    const auto back = GameLog::FromJson(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToJson(), text);
}

TEST(GameLog, RefusesWhatIsNotALogOfItsVersionAndSaysWhy) {
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    const std::string huge =
        R"({"v":1,"game":"x","seed":1,"moves":[)" + std::string(GameLog::kMaxBytes, ' ') + "]}";
    const struct {
        std::string text;
        std::string why;
    } cases[] = {
        {"not json", "the log is not JSON"},
        {"[1,2]", "the log is not a JSON object"},
        {R"({"v":2,"game":"path","seed":1,"moves":[]})", "the log is not of version 1"},
        {R"({"v":1,"seed":1,"moves":[]})", "\"game\" is missing or not a string"},
        {R"({"v":1,"game":"path","seed":-1,"moves":[]})", "\"seed\" is missing or not a whole number"},
        {R"({"v":1,"game":"path","seed":1,"moves":{}})", "\"moves\" is missing or not an array"},
        {R"({"v":1,"game":"path","seed":1,"start":[],"moves":[]})", "\"start\" is not an object"},
        {deep, "the log nests deeper than 16"},
        {huge, "the log is larger than 4194304 bytes"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(GameLog::FromJson(c.text, &why)) << c.why;
        EXPECT_EQ(why, c.why);
        // Verify refuses it with the same reason, before any move.
        const auto v = game::rules::Verify(c.text);
        EXPECT_FALSE(v.ok);
        EXPECT_FALSE(v.badMove);
        EXPECT_EQ(v.reason, c.why);
    }
}

TEST(Verify, RefusesALogOfAGameItDoesNotKnow) {
    const auto v = game::rules::Verify(R"({"v":1,"game":"chess","seed":1,"moves":[]})");
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.reason, "no game is called \"chess\"");
    EXPECT_EQ(game::rules::Describe(v),
              "game: chess\nmoves: 0\nscore: 0\nrefused: no game is called \"chess\"\n");
}

}  // namespace
