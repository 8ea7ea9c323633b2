// The falling-bricks game as a value: where a brick may come to rest, what a landing does to
// the state (the chain, the coin rolls, the next brick, the end), dealing and restoring, the
// JSON of configs, states and moves, and the replay of logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FallingBoards.hpp"
#include "games/falling/rules/Game.hpp"
#include "games/falling/rules/Replay.hpp"
#include "rules/Verify.hpp"
#include "support/AsciiBoard.hpp"

namespace rules = game::rules::falling;
using falling_testing::StateOf;
using game::Cell;
using game::rules::Json;
using testing_support::Ascii;
using testing_support::FromAscii;
using testing_support::ToAscii;

namespace {

bool IsStartNumber(int n) { return n == 2 || n == 4 || n == 8 || n == 16; }

// A game dealt from `seed` on the carousel's board, played up to `moves` landings deep (or to
// its end), each landing picked from those it can reach.
template <class Pick>
game::rules::GameLog LogOf(std::uint64_t seed, std::size_t moves, Pick pick) {
    game::rules::GameLog log = rules::NewLog(rules::Config::Standard(), seed);
    rules::State s = rules::Deal(rules::Config::Standard(), seed);
    while (log.moves.size() < moves && !rules::IsOver(s)) {
        const Cell at = pick(rules::Landings(s), log.moves.size());
        log.moves.push_back(rules::Move{at}.ToJson());
        s = rules::Apply(s, rules::Move{at}).state;
    }
    return log;
}

// Landing after landing in a different column.
game::rules::GameLog SpreadLog(std::uint64_t seed, std::size_t moves) {
    return LogOf(seed, moves, [](const std::vector<Cell>& landings, std::size_t i) {
        return landings[i % landings.size()];
    });
}

}  // namespace

// ---------------------------------------------------------------- moves

TEST(FallingTurn, ABrickRestsOnlyWhereSidewaysAndDownwardStepsOverEmptyCellsTakeIt) {
    // The 2 falls from the top right; the two cells at the bottom left are walled in.
    constexpr const char* kPocket = R"(
        . . 2
        4 4 .
        . 8 .
        . 8 .
    )";
    struct Case {
        const char* name;
        Cell at;
        const char* refused;  // nullptr when legal
    };
    const Case cases[] = {
        {"straight down", {2, 0}, nullptr},
        {"on the 4s, over the top", {0, 3}, nullptr},
        {"beside the entry, on the 4", {1, 3}, nullptr},
        {"walled in", {0, 0}, "the falling brick cannot get to (0, 0)"},
        {"in mid-air", {2, 1}, "a brick at (2, 1) would fall on"},
        {"on a brick's cell", {1, 2}, "(1, 2) holds a brick"},
        {"off the board", {3, 0}, "(3, 0) is off the board"},
        {"below the floor", {2, -1}, "(2, -1) is off the board"},
    };
    const rules::State s = StateOf(kPocket, {2, 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(rules::IsLegal(s, rules::Move{c.at}, &why), c.refused == nullptr);
        EXPECT_EQ(why, c.refused ? c.refused : "");
    }
    EXPECT_EQ(rules::Landings(s), (std::vector<Cell>{{0, 3}, {1, 3}, {2, 0}}));

    // The 4 beside the entry cell blocks its row only: one row down the brick gets round it.
    const rules::State row = StateOf(". 4 2 . .\n. . . . .\n. . . . .\n2 4 8 16 32", {2, 3});
    EXPECT_EQ(rules::Landings(row), (std::vector<Cell>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
}

TEST(FallingTurn, ALandingEntersThePreviewAndDrawsANewOneOrEndsTheGame) {
    rules::State s = StateOf(". 2 .\n. . .\n. . .\n. 8 .", {1, 3}, 16);
    const rules::Turn turn = rules::Apply(s, rules::Move{{1, 1}});
    EXPECT_TRUE(turn.stages.empty());
    EXPECT_EQ(turn.landed, (Cell{1, 1}));
    EXPECT_EQ(turn.number, 2);
    EXPECT_EQ(turn.entered, 16);
    EXPECT_EQ(ToAscii(turn.state.Field()), Ascii(". 16 .\n. . .\n. 2 .\n. 8 ."));
    EXPECT_EQ(turn.state.current, (Cell{1, 3}));
    EXPECT_TRUE(IsStartNumber(turn.state.next)) << turn.state.next;
    EXPECT_FALSE(rules::IsOver(turn.state));

    // Landing where it is, under the entry cell's own row: nothing can enter.
    const rules::State full = StateOf(". 2 .\n. 4 .\n. 8 .", {1, 2}, 4, 30);
    const rules::Turn last = rules::Apply(full, rules::Move{{1, 2}});
    EXPECT_EQ(last.entered, 0);
    EXPECT_TRUE(rules::IsOver(last.state));
    EXPECT_EQ(ToAscii(last.state.Field()), Ascii(". 2 .\n. 4 .\n. 8 ."));
    EXPECT_EQ(last.state.score, 30);
    std::string why;
    EXPECT_FALSE(rules::IsLegal(last.state, rules::Move{{0, 0}}, &why));
    EXPECT_EQ(why, "the game is over");
    EXPECT_TRUE(rules::Landings(last.state).empty());
}

TEST(FallingTurn, EveryMergingStageRollsOnceForACoinWhateverTheChance) {
    // Two stages: 4 + 4, then the 8 it makes beside an 8.
    constexpr const char* kTwoStages = ". 4 .\n. . .\n. . .\n8 4 .";
    const rules::Turn never = rules::Apply(StateOf(kTwoStages, {1, 3}, 2, 0, 0.f), rules::Move{{1, 1}});
    const rules::Turn always = rules::Apply(StateOf(kTwoStages, {1, 3}, 2, 0, 1.f), rules::Move{{1, 1}});
    ASSERT_EQ(never.stages.size(), 2u);
    ASSERT_EQ(always.stages.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(never.stages[i].coin) << i;
        EXPECT_TRUE(always.stages[i].coin) << i;
    }
    EXPECT_EQ(never.state.random.State(), always.state.random.State());
    EXPECT_EQ(always.state.score, 8 + 16);
    // A landing that merges nothing rolls nothing: only the preview is drawn.
    const rules::State lone = StateOf(". 2 .\n. . .\n. 4 .", {1, 2});
    rules::State drawnOnce = lone;
    drawnOnce.random.Next();
    EXPECT_EQ(rules::Apply(lone, rules::Move{{1, 1}}).state.random.State(), drawnOnce.random.State());
}

// A merge beside the landing empties a cell under another column's brick; that brick falls,
// and where it lands it sets off the next merge, and its fall the one after.
TEST(FallingTurn, ABrickThatFallsIntoAMergesGapSetsOffTheNextMerge) {
    const rules::Turn turn = rules::Apply(StateOf(". 2 .\n"
                                                  "8 . .\n"
                                                  "2 . .\n"
                                                  "8 16 .",
                                                  {1, 3}),
                                          rules::Move{{1, 1}});
    ASSERT_EQ(turn.stages.size(), 3u);
    // 2 + 2 at the landing; the 8 above the left 2 falls into its cell and meets the 8 below;
    // their 16 meets the 16 beside it, and the 4 falls into that one's cell.
    EXPECT_EQ(testing_support::ToAscii(turn.stages[0].settled),
              testing_support::Ascii(". . .\n. . .\n8 4 .\n8 16 ."));
    EXPECT_EQ(testing_support::ToAscii(turn.state.board),
              testing_support::Ascii(". . .\n. . .\n. . .\n32 4 ."));
    EXPECT_EQ(turn.state.score, 4 + 16 + 32);
}

// ---------------------------------------------------------------- dealing and restoring

TEST(FallingTurn, ASeedDealsOneBoardOnly) {
    const rules::Config config = rules::Config::Standard();
    EXPECT_EQ(rules::Deal(config, 7), rules::Deal(config, 7));
    bool differs = false;
    for (std::uint64_t seed = 8; seed < 16; ++seed)
        differs = differs || !(rules::Deal(config, seed) == rules::Deal(config, 7));
    EXPECT_TRUE(differs);

    const rules::State s = rules::Deal(config, 7);
    std::vector<int> bottom;
    for (int x = 0; x < 5; ++x) bottom.push_back(s.board(x, 0));
    std::sort(bottom.begin(), bottom.end());
    EXPECT_EQ(bottom, (std::vector<int>{2, 4, 8, 16, 32}));
    EXPECT_EQ(s.current, (Cell{2, 7}));
    EXPECT_TRUE(IsStartNumber(s.falling));
    EXPECT_TRUE(IsStartNumber(s.next));
    EXPECT_EQ(s.score, 0);

    // One row: the falling brick keeps its entry cell in it.
    const rules::State low = rules::Deal({{3, 1}, 0}, 7);
    EXPECT_EQ(low.current, (Cell{1, 0}));
    EXPECT_EQ(low.board(1, 0), 0);
    EXPECT_GT(low.board(0, 0), 0);
}

TEST(FallingTurn, AStoredGameKeepsItsBrickOrTakesTheNextAsAfterALanding) {
    const rules::Config config{{3, 3}, 0};
    const game::Grid<int> board = FromAscii(". . .\n. 2 .\n4 . 8");
    {
        SCOPED_TRACE("falling brick and preview stored: nothing drawn");
        const rules::State s = rules::Restore(config, board, {1, 1}, 8, 40, 99);
        EXPECT_EQ(s.current, (Cell{1, 1}));
        EXPECT_EQ(s.falling, 2);
        EXPECT_EQ(s.next, 8);
        EXPECT_EQ(s.score, 40);
        EXPECT_EQ(s.random.State(), 99u);
        EXPECT_EQ(ToAscii(s.Field()), Ascii(". . .\n. 2 .\n4 . 8"));
    }
    {
        SCOPED_TRACE("no falling brick, no preview: both drawn");
        const rules::State s = rules::Restore(config, board, {0, 2}, 0, 0, 99);
        EXPECT_EQ(s.current, (Cell{1, 2}));
        EXPECT_TRUE(IsStartNumber(s.falling));
        EXPECT_TRUE(IsStartNumber(s.next));
        EXPECT_EQ(s.board(1, 1), 2);  // the old one rests where it was
    }
    {
        SCOPED_TRACE("no falling brick and no room");
        const rules::State s = rules::Restore(config, FromAscii(". 2 .\n. 4 .\n. 8 ."), {5, 5}, 4, 0, 99);
        EXPECT_TRUE(rules::IsOver(s));
    }
}

// ---------------------------------------------------------------- JSON

TEST(FallingTurn, ConfigsStatesAndMovesReadBackAndBadOnesAreRefusedOrDefaulted) {
    EXPECT_EQ(rules::Config::Standard().ToJson().dump(), R"({"bricksCount":[5,8],"coinProbability":0.1})");
    EXPECT_EQ(rules::Config::FromJson(rules::Config::Standard().ToJson()), rules::Config::Standard());
    EXPECT_EQ(rules::Config::FromJson(Json::object()), rules::Config::Standard());
    const rules::Config small =
        rules::Config::FromJson(Json::parse(R"({"bricksCount":[3,4],"coinProbability":0})"));
    EXPECT_EQ(small, (rules::Config{{3, 4}, 0}));
    for (const char* bad :
         {R"({"bricksCount":[0,8]})", R"({"bricksCount":[5]})", R"({"bricksCount":[500,8]})"})
        EXPECT_EQ(rules::Config::FromJson(Json::parse(bad)).bricksCount, (Cell{5, 8})) << bad;

    const rules::State s = StateOf(". . 4\n. . .\n2 . 8", {2, 2}, 16, 52);
    EXPECT_EQ(s.ToJson().dump(),
              R"({"field":[2,0,0,0,0,0,8,0,4],"currentBrick":[2,2],"nextBrick":16,"score":52})");
    const auto back = rules::State::FromJson(s.config, s.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);

    // A game that is over says so: the brick on its entry cell is not a falling one.
    const rules::State over = rules::Apply(StateOf(". 2 .\n. 4 .\n. 8 .", {1, 2}), rules::Move{{1, 2}}).state;
    const auto overBack = rules::State::FromJson(over.config, over.ToJson());
    ASSERT_TRUE(overBack);
    EXPECT_TRUE(rules::IsOver(*overBack));
    EXPECT_EQ(overBack->Field(), over.Field());

    std::string why;
    EXPECT_FALSE(rules::State::FromJson(s.config, Json::array(), &why));
    EXPECT_EQ(why, "the state is not an object");
    EXPECT_FALSE(rules::State::FromJson(s.config, Json::parse(R"({"field":[1,2]})"), &why));
    EXPECT_EQ(why, "the state's field is not a board of the game's size");
    // Leniently: bad numbers are empty cells, a missing preview is a 2, and a falling brick on
    // no brick is a game that is over.
    const auto lenient = rules::State::FromJson(
        s.config, Json::parse(R"({"field":[2,-4,"x",0,0,0,8,0,4.5],"currentBrick":[2,2]})"));
    ASSERT_TRUE(lenient);
    EXPECT_EQ(ToAscii(lenient->board), Ascii(". . .\n. . .\n2 . 8"));
    EXPECT_EQ(lenient->next, 2);
    EXPECT_TRUE(rules::IsOver(*lenient));

    EXPECT_EQ((rules::Move{{3, 1}}.ToJson().dump()), "[3,1]");
    EXPECT_EQ(rules::Move::FromJson(Json::parse("[3,1]")), (rules::Move{{3, 1}}));
    for (const char* bad : {"[3]", "[3,1,2]", "[3.5,1]", "[\"3\",1]", "{}", "3"})
        EXPECT_FALSE(rules::Move::FromJson(Json::parse(bad))) << bad;
}

// ---------------------------------------------------------------- replay

TEST(FallingTurn, ALogOfLegalMovesReplaysToItsScoreAndAnAlteredMoveIsRefusedThere) {
    const game::rules::GameLog log = SpreadLog(3, 60);
    ASSERT_EQ(log.moves.size(), 60u);
    const rules::Replayed played = rules::Play(rules::Config::Standard(), log);
    const game::rules::Verdict v = game::rules::Verify(log.ToJson());
    EXPECT_TRUE(v.ok) << v.reason;
    EXPECT_EQ(v.game, "falling");
    EXPECT_EQ(v.moves, 60u);
    EXPECT_EQ(v.score, played.state.score);
    EXPECT_GT(v.score, 0);
    EXPECT_FALSE(v.fromRecord);

    for (std::size_t k : {std::size_t{0}, std::size_t{31}, std::size_t{59}}) {
        SCOPED_TRACE(k);
        game::rules::GameLog altered = log;
        // One row up from where it came to rest: that cell has nothing under it.
        altered.moves[k][1] = altered.moves[k][1].get<int>() + 1;
        const game::rules::Verdict bad = game::rules::Verify(altered);
        EXPECT_FALSE(bad.ok);
        ASSERT_TRUE(bad.badMove);
        EXPECT_EQ(*bad.badMove, k);
        EXPECT_EQ(bad.moves, k);
        EXPECT_NE(game::rules::Describe(bad).find("move " + std::to_string(k + 1) + " is not legal"),
                  std::string::npos);
    }
    game::rules::GameLog junk = log;
    junk.moves[5] = "left";
    const game::rules::Verdict notAMove = game::rules::Verify(junk);
    ASSERT_TRUE(notAMove.badMove);
    EXPECT_EQ(*notAMove.badMove, 5u);
    EXPECT_EQ(notAMove.reason, "not a move of this game, [x, y]");
}

TEST(FallingTurn, AGameReplaysToItsEndAndNoMoveComesAfterIt) {
    // Always the highest landing: the board fills up soon.
    game::rules::GameLog log = LogOf(11, 100000, [](const std::vector<Cell>& landings, std::size_t) {
        return *std::max_element(landings.begin(), landings.end(), [](Cell a, Cell b) { return a.y < b.y; });
    });
    const rules::Replayed end = rules::Play(rules::Config::Standard(), log);
    ASSERT_TRUE(end.verdict.ok);
    EXPECT_TRUE(end.verdict.over);
    log.moves.push_back(rules::Move{{0, 0}}.ToJson());
    const game::rules::Verdict v = game::rules::Verify(log);
    EXPECT_FALSE(v.ok);
    ASSERT_TRUE(v.badMove);
    EXPECT_EQ(*v.badMove, log.moves.size() - 1);
    EXPECT_EQ(v.reason, "the game is over");
}

TEST(FallingTurn, OnlyTheCarouselsGameIsProvedAndAStoredStartSaysSo) {
    game::rules::GameLog log = SpreadLog(5, 10);
    for (const char* config :
         {R"({"bricksCount":[4,8]})", R"({"coinProbability":0})", R"({"coinProbability":1})"}) {
        SCOPED_TRACE(config);
        game::rules::GameLog other = log;
        other.config = Json::parse(config);
        const game::rules::Verdict v = game::rules::Verify(other);
        EXPECT_FALSE(v.ok);
        EXPECT_FALSE(v.badMove);
        EXPECT_EQ(v.reason, "the config is not the game's own");
    }
    // Members it does not know, or left out, change nothing.
    game::rules::GameLog same = log;
    same.config = Json::parse(R"({"bricksCount":[5,8],"extra":1})");
    EXPECT_TRUE(game::rules::Verify(same).ok);

    const rules::State stored = rules::Restore(
        rules::Config::Standard(), rules::Deal(rules::Config::Standard(), 1).Field(), {2, 7}, 4, 120, 42);
    game::rules::GameLog fromRecord = rules::LogFrom(stored);
    fromRecord.moves.push_back(rules::Move{rules::Landings(stored).front()}.ToJson());
    const game::rules::Verdict v = game::rules::Verify(fromRecord.ToJson());
    EXPECT_TRUE(v.ok) << v.reason;
    EXPECT_TRUE(v.fromRecord);
    EXPECT_GE(v.score, 120);
    EXPECT_NE(game::rules::Describe(v).find("a stored board"), std::string::npos);

    fromRecord.start = Json::parse(R"({"field":[2,4]})");
    const game::rules::Verdict bad = game::rules::Verify(fromRecord);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.reason, "the start is unusable: the state's field is not a board of the game's size");
}
