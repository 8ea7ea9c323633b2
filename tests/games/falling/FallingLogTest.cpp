// The game's log as the controller keeps it with its record: every landing since the board
// was dealt, proved by the rules alone to the score the game shows, taken up again after a
// restart, and started afresh from a record that it does not prove.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>

#include "FallingGame.hpp"
#include "engine/Engine.hpp"
#include "games/falling/rules/Replay.hpp"
#include "rules/Verify.hpp"
#include "support/AsciiBoard.hpp"

using namespace falling_testing;
using engine::Key;
using game::Cell;
using testing_support::TestWorld;

namespace {

// The carousel's board and coin chance, so the logs can be proved; quick moves.
game::FallingSetup ProvableSetup() {
    game::FallingSetup setup = TestSetup({5, 8});
    setup.coinProbability = game::rules::falling::Config::Standard().coinProbability;
    setup.moveDuration = 0.02f;
    setup.fallSpeed = 40;
    return setup;
}

// Steers the brick a few random steps, drops it and waits for its chain. False once the game
// is over.
bool PlayOne(FallingGame& game, std::mt19937& bot) {
    const int steps = std::uniform_int_distribution<int>(0, 3)(bot);
    const Key side = std::bernoulli_distribution(0.5)(bot) ? Key::Left : Key::Right;
    for (int i = 0; i < steps; ++i) game.Key(side);
    game.DropAndSettle();
    return game.GameOvers() == 0;
}

game::rules::Verdict VerifyStored(const FallingGame& game) {
    return game::rules::Verify(game.Saved()->GetLog().dump());
}

}  // namespace

TEST(FallingLog, APlayedGameProvesTheScoreItShowsToItsEndAndTheNextGameLogsAfresh) {
    TestWorld world(5);
    std::mt19937 bot(5);
    FallingGame game = FallingGame::Fresh(world, ProvableSetup());
    std::size_t landings = 0;
    while (landings < 2000 && PlayOne(game, bot)) {
        ++landings;
        if (landings == 10) {
            const game::rules::Verdict v = VerifyStored(game);
            EXPECT_TRUE(v.ok) << v.reason;
            EXPECT_EQ(v.moves, 10u);
            EXPECT_EQ(v.score, game.Score());
            EXPECT_FALSE(v.over);
            EXPECT_FALSE(v.fromRecord);
            EXPECT_EQ(game.Saved()->GetRandom(), game.controller().RulesState().random.State());
        }
    }
    ++landings;  // the one that ended it
    ASSERT_EQ(game.GameOvers(), 1);
    ASSERT_GT(landings, 10u);
    RecordProperty("landings", static_cast<int>(landings));
    RecordProperty("score", game.Score());

    // The finished log stays with the record.
    const game::rules::GameLog finished = game.controller().Log();
    const game::rules::Verdict end = VerifyStored(game);
    EXPECT_TRUE(end.ok) << end.reason;
    EXPECT_TRUE(end.over);
    EXPECT_EQ(end.moves, landings);
    EXPECT_EQ(end.score, game.Score());
    EXPECT_EQ(end.score, game.Saved()->Score());
    EXPECT_GT(end.score, 0);
    EXPECT_EQ(game.Saved()->GetLog(), finished.ToJsonValue());

    // One landing put somewhere else is refused right there.
    game::rules::GameLog altered = finished;
    const std::size_t k = landings / 2;
    altered.moves[k][1] = altered.moves[k][1].get<int>() + 1;
    const game::rules::Verdict bad = game::rules::Verify(altered);
    EXPECT_FALSE(bad.ok);
    ASSERT_TRUE(bad.badMove);
    EXPECT_EQ(*bad.badMove, k);

    // The next game deals from a new seed and logs from its first move.
    game.Destroy();
    world.runtime().ReloadProgress();
    FallingGame next = FallingGame::Create(world, ProvableSetup());
    EXPECT_EQ(next.Score(), 0);
    EXPECT_NE(next.controller().Log().seed, finished.seed);
    EXPECT_TRUE(next.controller().Log().moves.empty());
    EXPECT_FALSE(next.controller().Log().start);
    world.RunFor(1.05f);  // one row down, saved
    EXPECT_EQ(next.Saved()->GetLog(), next.controller().Log().ToJsonValue());
    EXPECT_TRUE(VerifyStored(next).ok);
}

TEST(FallingLog, ARecordFromBeforeLogsPlaysOnAndItsLogStartsFromIt) {
    constexpr const char* kBoard = R"(
        . . 4 . .
        . . . . .
        . . . . .
        . . . . .
        . . . . .
        . . . . .
        4 . . . .
        2 128 8 16 32
    )";
    TestWorld world;
    FallingGame game = FallingGame::FromAscii(world, kBoard, {2, 7}, 8, ProvableSetup(), 120, 300);
    const game::rules::GameLog& log = game.controller().Log();
    ASSERT_TRUE(log.start);
    EXPECT_EQ(*log.start, game.controller().RulesState().ToJson());
    EXPECT_EQ((*log.start)["score"], 120);
    EXPECT_TRUE(log.moves.empty());

    game.Key(Key::Left);
    game.Key(Key::Left);
    game.DropAndSettle();  // onto the 4: 8, beside nothing
    game.DropAndSettle();
    game.DropAndSettle();
    ASSERT_EQ(game.GameOvers(), 0);
    const game::rules::Verdict v = VerifyStored(game);
    EXPECT_TRUE(v.ok) << v.reason;
    EXPECT_TRUE(v.fromRecord);
    EXPECT_EQ(v.moves, 3u);
    EXPECT_EQ(v.score, game.Score());
    EXPECT_GT(game.Score(), 120);
}

TEST(FallingLog, AReloadedGameTakesUpItsLogUnlessItsRecordHasMovedOn) {
    TestWorld world(9);
    std::mt19937 bot(9);
    FallingGame game = FallingGame::Fresh(world, ProvableSetup());
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(PlayOne(game, bot));
    world.RunFor(1.05f);  // the new brick one row down
    const game::rules::GameLog before = game.controller().Log();
    const game::Grid<int> board = game.Numbers();
    game.Destroy();

    world.runtime().ReloadProgress();
    FallingGame again = FallingGame::Create(world, ProvableSetup());
    EXPECT_EQ(again.controller().Log().ToJsonValue(), before.ToJsonValue());
    EXPECT_EQ(again.Numbers(), board);
    EXPECT_EQ(again.Current(), (Cell{2, 6}));
    ASSERT_TRUE(PlayOne(again, bot));
    const game::rules::Verdict v = VerifyStored(again);
    EXPECT_TRUE(v.ok) << v.reason;
    EXPECT_FALSE(v.fromRecord);
    EXPECT_EQ(v.moves, 5u);
    EXPECT_EQ(v.score, again.Score());
    again.Destroy();

    // A record whose score its log does not reach (as one left in the middle of a landing's
    // chain) keeps its board and score, and its log starts there.
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(world.prefs().GetString(kGameId));
    record["score"] = record["score"].get<int>() + 2;
    record["topScore"] = record["score"];
    world.prefs().SetString(kGameId, record.dump());
    world.runtime().ReloadProgress();
    FallingGame moved = FallingGame::Create(world, ProvableSetup());
    const game::rules::GameLog& log = moved.controller().Log();
    ASSERT_TRUE(log.start);
    EXPECT_TRUE(log.moves.empty());
    EXPECT_EQ((*log.start)["score"], record["score"]);
    EXPECT_EQ(moved.Score(), record["score"].get<int>());
}

// A page change, a quit or a crash in the middle of a landing's chain: the store holds the
// landing's outcome from the start of the chain, so the game goes on from it and the chain
// scores once. A restart during the chain still gives a new board.
TEST(FallingLog, LeavingDuringAChainKeepsTheScoreAndBoardTheChainEndsWith) {
    // Two stages: the 4 lands on the 4, the 8 it makes falls beside the 8.
    constexpr std::string_view kBoard = ". 4 .\n. . .\n. . .\n8 4 .";
    const Cell entry{1, 3};
    int score = 0;
    std::string board;
    {
        TestWorld world;
        FallingGame game = FallingGame::FromAscii(world, kBoard, entry, 2);
        game.Key(Key::Down);
        ASSERT_TRUE(game.RunUntilChainDone());
        score = game.Score();
        board = testing_support::ToAscii(game.Numbers());
    }
    enum class Leave { Page, Quit, Restart };
    for (Leave leave : {Leave::Page, Leave::Quit, Leave::Restart}) {
        SCOPED_TRACE(static_cast<int>(leave));
        TestWorld world;
        FallingGame game = FallingGame::FromAscii(world, kBoard, entry, 2);
        game.Key(Key::Down);
        for (int i = 0; i < 600 && game.Score() == 0; ++i) world.Step();
        ASSERT_GT(game.Score(), 0) << "the first stage has scored";
        ASSERT_LT(game.Score(), score) << "the second has not";
        ASSERT_TRUE(game.controller().IsAnimating());
        EXPECT_EQ(game.Saved()->Score(), score) << "the store has the outcome already";

        if (leave == Leave::Restart) game.controller().State()->SetField({});
        game.Destroy();
        if (leave == Leave::Quit) world.runtime().ReloadProgress();
        FallingGame again = FallingGame::Create(world, TestSetup({3, 4}));
        if (leave == Leave::Restart) {
            EXPECT_EQ(again.Score(), 0);
            EXPECT_TRUE(again.controller().Log().moves.empty());
            continue;
        }
        EXPECT_EQ(again.Score(), score);
        EXPECT_EQ(again.TopScore(), score);
        EXPECT_EQ(testing_support::ToAscii(again.Numbers()), board);
        EXPECT_EQ(again.Current(), entry) << "the next brick waits at the entry";
        EXPECT_EQ(again.controller().Log().moves.size(), 1u) << "the landing's log is taken up";
        EXPECT_FALSE(again.controller().IsAnimating());
        again.Key(Key::Down);
        ASSERT_TRUE(again.RunUntilChainDone());
        EXPECT_EQ(again.Saved()->Score(), again.Score());
    }
}
