// The figure game's log through the controller: every placement a player makes is a move of
// the log kept with the record, and the log replays with the rules alone to the score shown.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FiguresGame.hpp"
#include "games/figures/rules/Figures1010.hpp"
#include "games/figures/rules/Game.hpp"
#include "records/UserProgress.hpp"
#include "rules/GameLog.hpp"
#include "rules/Verify.hpp"

using namespace figures_testing;
using game::Cell;
using testing_support::TestWorld;
namespace figures = game::rules::figures;
using game::rules::GameLog;
using game::rules::Verdict;

namespace {

// The log the store holds for the game.
GameLog StoredLog(const FiguresGame& game) {
    std::string why;
    const std::optional<GameLog> log = GameLog::FromJsonValue(game.Saved()->GetLog(), &why);
    EXPECT_TRUE(log.has_value()) << why;
    return log.value_or(GameLog{});
}

// Plays to the end, or `limit` placements; the placements made.
int PlayOn(FiguresGame& game, int limit = 10000) {
    int placed = 0;
    for (; placed < limit && !game.controller().IsGameOver(); ++placed)
        if (!game.DropAnywhere(static_cast<size_t>(placed) * 13 + 5)) break;
    return placed;
}

const char* kOldBoard = R"(
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . 1 . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . 1 . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . 1 1 1 1 1 1 1
)";

}  // namespace

// A whole game through the pointer: its finished log, kept in the record, verifies to the
// score the game showed, and a reload in the middle carries the same log on.
TEST(FiguresLog, APlayedGameVerifiesToTheScoreItShowed) {
    for (std::uint64_t seed : {3u, 8u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TestWorld world(seed);
        FiguresGame game = FiguresGame::Fresh(world, StandardSetup());
        const int first = PlayOn(game, 12);
        ASSERT_EQ(first, 12);
        const GameLog before = StoredLog(game);
        EXPECT_EQ(before.moves.size(), 12u);
        EXPECT_FALSE(before.start.has_value());
        game.Destroy();

        game = FiguresGame::Create(world, StandardSetup());
        const int rest = PlayOn(game);
        ASSERT_TRUE(game.controller().IsGameOver());
        const GameLog log = StoredLog(game);
        EXPECT_EQ(log.seed, before.seed);
        EXPECT_EQ(log.moves.size(), static_cast<size_t>(first + rest));
        EXPECT_TRUE(game.Saved()->GetField().empty());  // the game is over, its log kept

        const Verdict v = game::rules::Verify(log.ToJson());
        EXPECT_TRUE(v.ok) << game::rules::Describe(v);
        EXPECT_EQ(v.score, game.Score());
        EXPECT_EQ(v.moves, log.moves.size());
        EXPECT_TRUE(v.over);
        EXPECT_FALSE(v.fromRecord);
        EXPECT_EQ(game.controller().Log().ToJson(), log.ToJson());
    }
}

// The controller's log, one move changed to a cell its figure does not fit: refused there.
TEST(FiguresLog, AnAlteredMoveIsRefusedAtThatMove) {
    TestWorld world(5);
    FiguresGame game = FiguresGame::Fresh(world, StandardSetup());
    const size_t n = static_cast<size_t>(PlayOn(game));
    ASSERT_GT(n, 2u);
    GameLog log = StoredLog(game);
    ASSERT_TRUE(game::rules::Verify(log).ok);
    for (const size_t k : {size_t{0}, n / 2, n - 1}) {
        SCOPED_TRACE(testing::Message() << "move " << k);
        GameLog altered = log;
        const figures::Move m = *figures::Move::FromJson(log.moves[k]);
        altered.moves[k] = figures::Move{m.slot, {m.at.x, -1}}.ToJson();
        const Verdict v = game::rules::Verify(altered);
        EXPECT_FALSE(v.ok);
        ASSERT_TRUE(v.badMove.has_value());
        EXPECT_EQ(*v.badMove, k);
    }
}

// A record from before logs: it loads and plays on, and its log starts from its board, with a
// fresh seed, and says so; the rules prove it to the score shown.
TEST(FiguresLog, AnOldRecordWithoutALogPlaysOnAndItsLogStartsFromItsBoard) {
    TestWorld world;
    FiguresGame game =
        FiguresGame::FromAscii(world, kOldBoard, {{game::Figures1010::kTee, -1, 2}, {0, 0, 90}}, 120, 300,
                               figures::Config{}.coinProbability);
    EXPECT_EQ(game.Score(), 120);
    game.Drop(0, 0, 0);  // completes the bottom row
    EXPECT_EQ(game.Score(), 134);
    ASSERT_EQ(PlayOn(game, 4), 4);
    ASSERT_FALSE(game.controller().IsGameOver());

    const GameLog log = StoredLog(game);
    ASSERT_TRUE(log.start.has_value());
    EXPECT_EQ((*log.start)["score"], 120);
    EXPECT_EQ((*log.start)["figures"], (std::vector<int>{game::Figures1010::kTee, -1, 2}));
    const Verdict v = game::rules::Verify(log);
    EXPECT_TRUE(v.ok) << game::rules::Describe(v);
    EXPECT_TRUE(v.fromRecord);
    EXPECT_EQ(v.score, game.Score());
    EXPECT_EQ(v.moves, log.moves.size());

    // Stored now with its log, the next start carries the same log on.
    game.Destroy();
    FiguresGame again = FiguresGame::Create(world, StandardSetup());
    EXPECT_EQ(again.controller().Log().ToJson(), log.ToJson());
}

// A log that does not replay to the stored board (edited, or from another build) is not
// carried on: the log starts again from the board, and still verifies.
TEST(FiguresLog, ARecordWhoseLogDoesNotProveItsBoardStartsANewLogThere) {
    TestWorld world(2);
    FiguresGame game = FiguresGame::Fresh(world, StandardSetup());
    PlayOn(game, 5);
    const std::uint64_t seed = game.controller().Log().seed;
    game.Destroy();
    auto record = nlohmann::ordered_json::parse(world.prefs().GetString(kGameId));
    record["score"] = record["score"].get<int>() + 100;
    world.prefs().SetString(kGameId, record.dump());
    world.runtime().ReloadProgress();

    FiguresGame again = FiguresGame::Create(world, StandardSetup());
    const GameLog& log = again.controller().Log();
    EXPECT_TRUE(log.start.has_value());
    EXPECT_NE(log.seed, seed);
    EXPECT_TRUE(log.moves.empty());
    PlayOn(again, 3);
    const Verdict v = game::rules::Verify(again.controller().Log());
    EXPECT_TRUE(v.ok) << game::rules::Describe(v);
    EXPECT_EQ(v.score, again.Score());
}

// After the end the finished log stays in the record; the next game deals from a new seed and
// starts a new log.
TEST(FiguresLog, TheNextGameDealsFromAFreshSeedAndStartsANewLog) {
    TestWorld world(4);
    FiguresGame game = FiguresGame::Fresh(world, StandardSetup());
    PlayOn(game);
    ASSERT_TRUE(game.controller().IsGameOver());
    const GameLog finished = StoredLog(game);
    ASSERT_FALSE(finished.moves.empty());
    game.Destroy();
    game::UserProgress::Current();

    FiguresGame next = FiguresGame::Create(world, StandardSetup());
    EXPECT_FALSE(next.controller().IsGameOver());
    EXPECT_NE(next.controller().Log().seed, finished.seed);
    EXPECT_TRUE(next.controller().Log().moves.empty());
    EXPECT_FALSE(next.controller().Log().start.has_value());
    // Dealt from its seed: the rules deal the same board.
    const figures::State dealt = figures::Deal(next.controller().RulesConfig(), next.controller().Log().seed);
    EXPECT_EQ(next.controller().FieldNumbers(), std::vector<int>(dealt.board.begin(), dealt.board.end()));
    EXPECT_EQ(next.controller().Figures(), dealt.figures);
    // Until the next placement saves, the store keeps the finished log.
    EXPECT_EQ(StoredLog(next).ToJson(), finished.ToJson());
    ASSERT_TRUE(next.DropAnywhere(0));
    EXPECT_EQ(StoredLog(next).seed, next.controller().Log().seed);
}
