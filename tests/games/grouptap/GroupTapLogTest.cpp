#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "GroupTapGame.hpp"
#include "games/grouptap/rules/Rules.hpp"
#include "records/GameState.hpp"
#include "rules/Verify.hpp"
#include "support/AsciiBoard.hpp"

using namespace grouptap_testing;
using game::Cell;
using game::Grid;
using game::rules::GameLog;
using game::rules::Json;
using game::rules::Verdict;
using testing_support::TestWorld;
namespace gt = game::rules::grouptap;

namespace {

// A tap a player might make: mostly on a group, now and then on a lone brick.
Cell BotTap(const Grid<int>& board, std::mt19937& bot) {
    std::vector<Cell> inGroups;
    for (Cell c : board.cells())
        if (!gt::TappedGroup(board, c).empty()) inGroups.push_back(c);
    if (inGroups.empty() || bot() % 5 == 0)
        return {static_cast<int>(bot() % static_cast<unsigned>(board.width())),
                static_cast<int>(bot() % static_cast<unsigned>(board.height()))};
    return inGroups[bot() % inGroups.size()];
}

// The carousel's game, with moves short enough to end within one big frame.
game::GroupTapSetup StandardSetup() {
    game::GroupTapSetup setup = TestSetup({5, 5});
    setup.coinProbability = gt::Config{}.coinProbability;
    setup.moveDuration = 0.05f;
    return setup;
}

void PlayTurn(GroupTapGame& game, Cell tap) {
    game.Tap(tap.x, tap.y);
    game.RunUntilIdle(0.25f);
}

// Plays the bot until the game ends or `taps` were made; the number of taps made.
int PlayBot(GroupTapGame& game, std::mt19937& bot, int taps) {
    int made = 0;
    while (made < taps && game.GameOvers() == 0) {
        PlayTurn(game, BotTap(game.Numbers(), bot));
        ++made;
    }
    return made;
}

GameLog StoredLog(const GroupTapGame& game) {
    auto log = GameLog::FromJson(game.SavedLog());
    EXPECT_TRUE(log) << game.SavedLog();
    return log ? *log : GameLog{};
}

}  // namespace

TEST(GroupTapLog, MovesConfigsAndStatesReadBackAsWritten) {
    const gt::Move move{{3, 1}};
    EXPECT_EQ(move.ToJson().dump(), "[3,1]");
    EXPECT_EQ(gt::Move::FromJson(move.ToJson()), move);
    for (const char* text :
         {"[1]", "[1,2,3]", "[1.5,2]", "[\"1\",2]", "{\"x\":1}", "[4294967296,0]", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(gt::Move::FromJson(Json::parse(text)));
    }

    const gt::Config standard;
    EXPECT_EQ(standard.ToJson().dump(), R"({"width":5,"height":5,"coinProbability":0.1})");
    EXPECT_EQ(gt::Config::FromJson(standard.ToJson()), standard);
    EXPECT_EQ(gt::Config::FromJson(Json::object()), standard);
    std::string why;
    EXPECT_FALSE(gt::Config::FromJson(Json::parse(R"({"width":"5"})"), &why));
    EXPECT_EQ(why, "\"width\" is not a whole number from 1 to 64");
    EXPECT_FALSE(gt::Config::FromJson(Json::parse(R"({"height":0})")));
    EXPECT_FALSE(gt::Config::FromJson(Json::parse(R"({"coinProbability":true})")));

    gt::State state = gt::Deal(standard, 77);
    state.score = 12;
    EXPECT_EQ(gt::State::FromJson(state.ToJson(), standard), state);
    // Leniently: a bad entry is an empty cell, a board of another length no board, a
    // mistyped member its default.
    const gt::Config tiny{{2, 1}, 0};
    const gt::State odd =
        gt::State::FromJson(Json::parse(R"({"board":[3,-4],"score":"12","random":5,"extra":1})"), tiny);
    EXPECT_EQ(odd.board, testing_support::FromAscii("3 ."));
    EXPECT_EQ(odd.score, 0);
    EXPECT_EQ(odd.random.State(), 5u);
    EXPECT_EQ(gt::State::FromJson(Json::parse(R"({"board":[1,2,3]})"), tiny).board, Grid<int>(2, 1));
    EXPECT_EQ(gt::State::FromJson(Json::parse("[]"), tiny).board, Grid<int>(2, 1));
}

// A seed deals one board, and the same seed and moves play the same game anywhere.
TEST(GroupTapLog, ASeedDealsOneBoardOfOnesTwosAndThrees) {
    const gt::Config config;
    EXPECT_EQ(gt::Deal(config, 5), gt::Deal(config, 5));
    EXPECT_NE(gt::Deal(config, 5).board, gt::Deal(config, 6).board);
    for (int n : gt::Deal(config, 5).board) EXPECT_TRUE(n >= 1 && n <= 3) << n;
}

// A game the bot plays through the controller: the log it keeps (and the one its record
// stores, kept after the end) verifies to the score the game shows; one move altered is
// refused at that move; a cheaper game is refused whole.
TEST(GroupTapLog, APlayedGameVerifiesToTheScoreItShowedAndAnAlteredOneDoesNot) {
    TestWorld world(11);
    std::mt19937 bot(11);
    GroupTapGame game = GroupTapGame::Fresh(world, StandardSetup());
    const int taps = PlayBot(game, bot, 3000);
    ASSERT_EQ(game.GameOvers(), 1) << "the bot's game did not end";
    ASSERT_GT(game.Score(), 0);

    const GameLog& log = game.controller().Log();
    EXPECT_EQ(log.game, "tap");
    EXPECT_FALSE(log.start);
    EXPECT_EQ(log.moves.size(), static_cast<std::size_t>(taps));
    const Verdict v = game::rules::Verify(log);
    ASSERT_TRUE(v.ok) << game::rules::Describe(v);
    EXPECT_EQ(v.score, game.Score());
    EXPECT_TRUE(v.over);
    EXPECT_FALSE(v.fromRecord);
    EXPECT_EQ(v.moves, log.moves.size());
    // The record keeps the finished log, though its board is emptied.
    EXPECT_TRUE(game.SavedBoard().empty());
    const Verdict stored = game::rules::Verify(game.SavedLog());
    EXPECT_TRUE(stored.ok) << game::rules::Describe(stored);
    EXPECT_EQ(stored.score, game.Score());

    struct Alteration {
        const char* name;
        std::size_t at;
        Json move;
        const char* reason;
    };
    const std::size_t last = log.moves.size() - 1;
    const Alteration alterations[] = {
        {"a tap off the board", log.moves.size() / 2, Json::array({5, 0}), "(5, 0) is off the board"},
        {"not a tap", 0, Json::array({1}), "[1] is not a tap [x,y]"},
        {"a tap after the end", last + 1, Json::array({0, 0}), "the game is over"},
    };
    for (const Alteration& a : alterations) {
        SCOPED_TRACE(a.name);
        GameLog altered = log;
        if (a.at < altered.moves.size())
            altered.moves[a.at] = a.move;
        else
            altered.moves.push_back(a.move);
        const Verdict refused = game::rules::Verify(altered.ToJson());
        EXPECT_FALSE(refused.ok);
        ASSERT_TRUE(refused.badMove);
        EXPECT_EQ(*refused.badMove, a.at);
        EXPECT_EQ(refused.moves, a.at);
        EXPECT_EQ(refused.reason, a.reason);
        EXPECT_NE(game::rules::Describe(refused).find("refused: move " + std::to_string(a.at + 1)),
                  std::string::npos);
    }

    for (const char* config :
         {R"({"width":5,"height":5,"coinProbability":1})", R"({"width":3,"height":3})"}) {
        SCOPED_TRACE(config);
        GameLog cheaper = log;
        cheaper.config = Json::parse(config);
        const Verdict refused = game::rules::Verify(cheaper);
        EXPECT_FALSE(refused.ok);
        EXPECT_FALSE(refused.badMove);
        EXPECT_NE(refused.reason.find("is not the game's own"), std::string::npos) << refused.reason;
    }
}

// A record from before games kept logs: it plays on from its board and score, and its log
// says it started there.
TEST(GroupTapLog, AnOldRecordWithoutALogPlaysOnAndItsLogStartsFromIt) {
    TestWorld world(3);
    std::mt19937 bot(3);
    GroupTapGame game = GroupTapGame::FromAscii(world, R"(
        1 2 3 1 2
        2 2 3 1 1
        3 1 1 2 3
        1 3 2 2 1
        2 1 3 3 2
    )",
                                                StandardSetup(), 14, 40);
    const GameLog& log = game.controller().Log();
    ASSERT_TRUE(log.start);
    EXPECT_TRUE(log.moves.empty());
    EXPECT_EQ(log.start->at("score"), 14);

    PlayBot(game, bot, 40);
    ASSERT_GT(game.Score(), 14);
    const Verdict v = game::rules::Verify(StoredLog(game));
    ASSERT_TRUE(v.ok) << game::rules::Describe(v);
    EXPECT_TRUE(v.fromRecord);
    EXPECT_EQ(v.score, game.Score());
    EXPECT_NE(game::rules::Describe(v).find("start: a stored board"), std::string::npos);
}

// The log goes on with the record it was saved with; a record its log does not lead to starts
// a log from itself; the deal after an ended game starts a new log from a new seed.
TEST(GroupTapLog, ALogGoesOnWithItsRecordUntilTheNextDeal) {
    TestWorld world(5);
    std::mt19937 bot(5);
    auto game = std::make_unique<GroupTapGame>(GroupTapGame::Fresh(world, StandardSetup()));
    const std::uint64_t seed = game->controller().Log().seed;
    ASSERT_EQ(PlayBot(*game, bot, 10), 10);
    game->Destroy();

    game = std::make_unique<GroupTapGame>(GroupTapGame::Create(world, StandardSetup()));
    EXPECT_EQ(game->controller().Log().seed, seed);
    EXPECT_EQ(game->controller().Log().moves.size(), 10u);
    EXPECT_FALSE(game->controller().Log().start);
    PlayBot(*game, bot, 10);
    Verdict v = game::rules::Verify(StoredLog(*game));
    ASSERT_TRUE(v.ok) << game::rules::Describe(v);
    EXPECT_EQ(v.score, game->Score());
    EXPECT_FALSE(v.fromRecord);

    // The stored board changed behind the log's back.
    game->Destroy();
    game::GameState record;
    record.FromJson(world.prefs().GetString(kGameId));
    std::vector<std::int32_t> field = record.GetField();
    ASSERT_FALSE(field.empty());
    field[0] = field[0] == 1 ? 2 : 1;
    record.SetField(field);
    world.prefs().SetString(kGameId, record.ToJson());
    world.runtime().ReloadProgress();
    game = std::make_unique<GroupTapGame>(GroupTapGame::Create(world, StandardSetup()));
    ASSERT_TRUE(game->controller().Log().start);
    EXPECT_NE(game->controller().Log().seed, seed);
    PlayBot(*game, bot, 3000);
    ASSERT_EQ(game->GameOvers(), 1);
    v = game::rules::Verify(StoredLog(*game));
    ASSERT_TRUE(v.ok) << game::rules::Describe(v);
    EXPECT_TRUE(v.fromRecord && v.over);
    EXPECT_EQ(v.score, game->Score());

    const std::uint64_t ended = game->controller().Log().seed;
    game->Destroy();
    game = std::make_unique<GroupTapGame>(GroupTapGame::Create(world, StandardSetup()));
    const GameLog& fresh = game->controller().Log();
    EXPECT_NE(fresh.seed, ended);
    EXPECT_TRUE(fresh.moves.empty());
    EXPECT_FALSE(fresh.start);
    EXPECT_EQ(game->controller().RulesState(), gt::Deal(gt::Config{}, fresh.seed));
    EXPECT_EQ(game->controller().FieldNumbers(), testing_support::ToSavedBoard(game->Numbers()));
}
