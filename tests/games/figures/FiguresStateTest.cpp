// The figure game as a value: dealing, moves, turns and replaying a log, with the rules alone.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "games/figures/rules/Figures1010.hpp"
#include "games/figures/rules/Game.hpp"
#include "rules/Verify.hpp"
#include "support/AsciiBoard.hpp"

using game::Cell;
using game::Figures1010;
using game::Grid;
using testing_support::Ascii;
using testing_support::FromAscii;
using testing_support::ToAscii;
namespace figures = game::rules::figures;
using Json = game::rules::Json;

namespace {

const char* kEmpty10 = R"(
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
)";

// A state of the game's own config on `picture`, the figures waiting as given.
figures::State On(const char* picture, std::vector<int> shapes, std::vector<float> turns, int score = 0) {
    figures::State s;
    s.board = FromAscii(picture);
    s.config.size = s.board.size();
    s.score = score;
    s.figures = std::move(shapes);
    s.figureRotations = std::move(turns);
    return s;
}

// Every legal move, slots in order, cells columns outer.
std::vector<figures::Move> LegalMoves(const figures::State& s) {
    std::vector<figures::Move> out;
    for (int slot = 0; slot < s.Slots(); ++slot)
        for (Cell c : s.board.cells())
            if (figures::IsLegal(s, {slot, c})) out.push_back({slot, c});
    return out;
}

// A whole game played by a bot that takes the `pick`-th legal move of each turn, as a log.
game::rules::GameLog PlayedLog(std::uint64_t seed, int pick, figures::State* end = nullptr) {
    game::rules::GameLog log;
    log.game = std::string(figures::kGameId);
    log.config = figures::Config{}.ToJson();
    log.seed = seed;
    figures::State s = figures::Deal(figures::Config{}, seed);
    for (std::vector<figures::Move> moves = LegalMoves(s); !moves.empty(); moves = LegalMoves(s)) {
        const figures::Move m = moves[static_cast<size_t>(pick) % moves.size()];
        log.moves.push_back(m.ToJson());
        s = figures::Apply(std::move(s), m).state;
    }
    if (end) *end = s;
    return log;
}

}  // namespace

TEST(FiguresDeal, AFreshBoardHasNineBricksAndAFigurePerSlotAndASeedDealsItAgain) {
    std::set<std::string> boards;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        const figures::State s = figures::Deal(figures::Config{}, seed);
        int bricks = 0;
        for (int v : s.board) bricks += v;
        EXPECT_EQ(bricks, 9);
        EXPECT_EQ(s.score, 0);
        ASSERT_EQ(s.Slots(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(figures::IsShape(s.figures[static_cast<size_t>(i)]));
            EXPECT_EQ(figures::QuarterTurn(s.figureRotations[static_cast<size_t>(i)]),
                      s.figureRotations[static_cast<size_t>(i)]);
        }
        EXPECT_FALSE(figures::IsOver(s));
        const figures::State again = figures::Deal(figures::Config{}, seed);
        EXPECT_EQ(again.board, s.board);
        EXPECT_EQ(again.figures, s.figures);
        EXPECT_EQ(again.figureRotations, s.figureRotations);
        EXPECT_EQ(again.random.State(), s.random.State());
        boards.insert(ToAscii(s.board));
    }
    EXPECT_EQ(boards.size(), 20u);
    // A board smaller than the starting bricks is simply full.
    figures::Config tiny;
    tiny.size = {2, 2};
    EXPECT_EQ(ToAscii(figures::Deal(tiny, 5).board), Ascii("1 1\n1 1"));
}

// The placement's stages in order: the bricks (in the tray's order), the cleared cells, the
// score from both; the slot is used; a coin comes with the chance.
TEST(FiguresApply, ATeeScoresFourAndFourteenWhenItCompletesARow) {
    struct Case {
        const char* name;
        const char* before;
        int score;
        const char* after;
        size_t cleared;
    };
    const Case cases[] = {
        {"on an empty board", kEmpty10, 4, R"(
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . 1 . . . . . . . .
            1 1 1 . . . . . . .
        )",
         0},
        {"completing the bottom row", R"(
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . 1 1 1 1 1 1 1
        )",
         14, R"(
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . . . . . . . . . .
            . 1 . . . . . . . .
            . . . . . . . . . .
        )",
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const figures::State before = On(c.before, {Figures1010::kTee, 0, 0}, {0, 0, 0});
        const figures::Turn t = figures::Apply(before, {0, {0, 0}});
        EXPECT_EQ(t.placement.placed, (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}, {1, 1}}));
        EXPECT_EQ(t.placement.cleared.size(), c.cleared);
        EXPECT_EQ(ToAscii(t.state.board), Ascii(c.after));
        EXPECT_EQ(t.scoreBefore, 0);
        EXPECT_EQ(t.state.score, c.score);
        EXPECT_EQ(t.state.figures, (std::vector<int>{-1, 0, 0}));
        EXPECT_FALSE(t.dealt);
    }
}

TEST(FiguresApply, ACoinComesWithItsChanceAndTheLastFigureOfASetDealsANewOne) {
    for (const float chance : {0.f, 1.f}) {
        figures::State s = On(kEmpty10, {-1, -1, 0}, {0, 0, 0}, 7);
        s.config.coinProbability = chance;
        const figures::Turn t = figures::Apply(s, {2, {5, 5}});
        EXPECT_EQ(t.coin, chance == 1.f);
        EXPECT_TRUE(t.dealt);
        EXPECT_EQ(t.state.score, 8);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.state.Waiting(i).has_value()) << i;
    }
    // A script stands in for the deal's draws: per slot a shape, then quarter turns.
    figures::DrawScript script{1, 0, 1, 1, 1, 2};
    const figures::Turn t = figures::Apply(On(kEmpty10, {-1, -1, 0}, {0, 0, 0}), {2, {0, 0}}, &script);
    EXPECT_EQ(t.state.figures, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(t.state.figureRotations, (std::vector<float>{0, 90, 180}));
    EXPECT_TRUE(script.empty());
}

TEST(FiguresApply, AnIllegalMoveSaysWhyAndChangesNothing) {
    const char* board = R"(
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . 1 . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
    )";
    const figures::State s = On(board, {10, 3, -1}, {0, 90, 0}, 5);
    struct Case {
        const char* name;
        figures::Move move;
        const char* reason;
    };
    const Case cases[] = {
        {"no such slot", {3, {0, 0}}, "there is no slot 3"},
        {"below the slots", {-1, {0, 0}}, "there is no slot -1"},
        {"a used slot", {2, {0, 0}}, "slot 2 holds no figure"},
        {"tee over the right edge", {0, {8, 0}}, "the figure of slot 0 does not fit at (8, 0)"},
        {"standing bar over the top", {1, {0, 7}}, "the figure of slot 1 does not fit at (0, 7)"},
        {"tee over a brick", {0, {4, 4}}, "the figure of slot 0 does not fit at (4, 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(figures::IsLegal(s, c.move, &why));
        EXPECT_EQ(why, c.reason);
        const figures::Turn t = figures::Apply(s, c.move);
        EXPECT_TRUE(t.placement.placed.empty());
        EXPECT_EQ(t.state.board, s.board);
        EXPECT_EQ(t.state.score, 5);
        EXPECT_EQ(t.state.figures, s.figures);
        EXPECT_EQ(t.state.random.State(), s.random.State());
    }
    EXPECT_TRUE(figures::IsLegal(s, {0, {7, 0}}));
}

// Only the figures still waiting count, each in its current turn.
TEST(FiguresApply, TheGameIsOverWhenNoWaitingFigureFitsAsItIsTurned) {
    const char* board = R"(
        1 . 1 1 1
        1 1 1 1 .
        1 1 . 1 1
        . 1 1 1 1
        . 1 1 . 1
    )";
    EXPECT_TRUE(figures::IsOver(On(board, {1, 1, -1}, {0, 180, 0})));
    EXPECT_FALSE(figures::IsOver(On(board, {1, -1, 1}, {0, 0, 90})));
    EXPECT_FALSE(figures::IsOver(On(board, {5, 0, 5}, {0, 0, 0})));
    EXPECT_TRUE(figures::IsOver(On(board, {-1, -1, -1}, {0, 0, 0})));
}

TEST(FiguresValues, MovesConfigsAndStatesReadBackAndBadOnesAreRefused) {
    const figures::Move m{2, {-1, 9}};
    EXPECT_EQ(m.ToJson().dump(), "[2,-1,9]");
    EXPECT_EQ(figures::Move::FromJson(m.ToJson()), m);
    for (const char* bad :
         {"[1,2]", "[1,2,3,4]", "[1,2.5,3]", "{\"slot\":1}", "[1,2,3000000000]", "null", "[\"1\",2,3]"})
        EXPECT_FALSE(figures::Move::FromJson(Json::parse(bad)).has_value()) << bad;

    EXPECT_EQ(figures::Config{}.ToJson().dump(),
              R"({"w":10,"h":10,"slots":3,"startingBricks":9,"coinProbability":0.1})");
    EXPECT_EQ(figures::Config::FromJson(figures::Config{}.ToJson()), figures::Config{});
    // Lenient: what is missing or mistyped keeps its default.
    const figures::Config odd =
        figures::Config::FromJson(Json::parse(R"({"w":5,"h":"x","coinProbability":7})"));
    EXPECT_EQ(odd.size, (Cell{5, 10}));
    EXPECT_EQ(odd.coinProbability, 1.f);

    const figures::State s = figures::Deal(figures::Config{}, 99);
    const Json text = s.ToJson();
    ASSERT_TRUE(text["field"].is_string());
    EXPECT_EQ(text["field"].get<std::string>().size(), 100u);
    const std::optional<figures::State> back = figures::State::FromJson(text, figures::Config{});
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->board, s.board);
    EXPECT_EQ(back->figures, s.figures);
    EXPECT_EQ(back->figureRotations, s.figureRotations);
    // Values are read leniently: a board as a saved board's numbers, where a brick is any
    // positive cell; a turn the nearest quarter.
    Json loose = text;
    std::vector<int> numbers(s.board.begin(), s.board.end());
    numbers[0] = 7;
    loose["field"] = numbers;
    loose["figureRotations"] = {44, -90, 630, 5};
    loose["figures"][1] = -5;
    const std::optional<figures::State> read = figures::State::FromJson(loose, figures::Config{});
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->board(0, 0), 1);
    EXPECT_EQ(read->figureRotations, (std::vector<float>{0, 270, 270}));
    EXPECT_EQ(read->figures[1], -1);
    // The shape is not: a board of the wrong size (as text or numbers), a tray without a
    // figure per slot.
    Json shortText = text, shortNumbers = loose, fewFigures = text;
    shortText["field"] = text["field"].get<std::string>().substr(1);
    shortNumbers["field"].erase(0);
    fewFigures["figures"].erase(0);
    for (const Json& bad : {shortText, shortNumbers, fewFigures}) {
        std::string why;
        EXPECT_FALSE(figures::State::FromJson(bad, figures::Config{}, &why).has_value()) << bad.dump();
        EXPECT_FALSE(why.empty());
    }
    Json unknown = s.ToJson();
    unknown["figures"][0] = 11;
    EXPECT_FALSE(figures::State::FromJson(unknown, figures::Config{}).has_value());
}

// Whole games by a bot with the rules alone verify to their score; each log is the game's.
TEST(FiguresReplay, APlayedGameVerifiesToItsScoreAndEnds) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        figures::State end;
        const game::rules::GameLog log = PlayedLog(seed, static_cast<int>(seed) * 7, &end);
        const game::rules::Verdict v = game::rules::Verify(log.ToJson());
        EXPECT_TRUE(v.ok) << v.reason;
        EXPECT_EQ(v.game, "figures");
        EXPECT_EQ(v.moves, log.moves.size());
        EXPECT_EQ(v.score, end.score);
        EXPECT_GT(v.score, 0);
        EXPECT_TRUE(v.over);
        EXPECT_FALSE(v.fromRecord);
    }
}

// One move changed, onto a brick, into a used slot, off the board or out of shape: refused at
// exactly that move, with the score before it.
TEST(FiguresReplay, ALogWithOneMoveAlteredIsRefusedAtThatMove) {
    figures::State end;
    const game::rules::GameLog log = PlayedLog(11, 3, &end);
    ASSERT_GT(log.moves.size(), 10u);
    const size_t k = log.moves.size() / 2;
    // The state before move k, from the rules.
    figures::State at = figures::Deal(figures::Config{}, log.seed);
    for (size_t i = 0; i < k; ++i)
        at = figures::Apply(std::move(at), *figures::Move::FromJson(log.moves[i])).state;
    const figures::Move played = *figures::Move::FromJson(log.moves[k]);
    std::optional<figures::Move> onBrick;
    for (Cell c : at.board.cells())
        if (at.board[c] && !onBrick) onBrick = figures::Move{played.slot, c};
    ASSERT_TRUE(onBrick.has_value());
    int used = -1;
    for (int i = 0; i < at.Slots(); ++i)
        if (!at.Waiting(i)) used = i;

    std::vector<std::pair<std::string, Json>> alterations = {
        {"onto a brick", onBrick->ToJson()},
        {"off the board", figures::Move{played.slot, {10, played.at.y}}.ToJson()},
        {"no slot", figures::Move{3, played.at}.ToJson()},
        {"not a move", Json::array({played.slot, played.at.x})},
    };
    if (used >= 0) alterations.push_back({"a used slot", figures::Move{used, played.at}.ToJson()});
    for (const auto& [name, move] : alterations) {
        SCOPED_TRACE(name);
        game::rules::GameLog altered = log;
        altered.moves[k] = move;
        const game::rules::Verdict v = game::rules::Verify(altered);
        EXPECT_FALSE(v.ok);
        ASSERT_TRUE(v.badMove.has_value());
        EXPECT_EQ(*v.badMove, k);
        EXPECT_EQ(v.moves, k);
        EXPECT_EQ(v.score, at.score);
        EXPECT_FALSE(v.reason.empty());
    }
}

TEST(FiguresReplay, ALogOfAnotherConfigOrAStartThatIsNoStateIsRefused) {
    const game::rules::GameLog log = PlayedLog(4, 0);
    struct Case {
        const char* name;
        Json config;
    };
    const Case cases[] = {
        {"a sure coin", Json::parse(R"({"w":10,"h":10,"slots":3,"startingBricks":9,"coinProbability":1})")},
        {"a bigger board",
         Json::parse(R"({"w":12,"h":10,"slots":3,"startingBricks":9,"coinProbability":0.1})")},
        {"no starting bricks",
         Json::parse(R"({"w":10,"h":10,"slots":3,"startingBricks":0,"coinProbability":0.1})")},
        {"more slots", Json::parse(R"({"w":10,"h":10,"slots":4,"startingBricks":9,"coinProbability":0.1})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::rules::GameLog other = log;
        other.config = c.config;
        const game::rules::Verdict v = game::rules::Verify(other);
        EXPECT_FALSE(v.ok);
        EXPECT_FALSE(v.badMove.has_value());
    }
    game::rules::GameLog badStart = log;
    badStart.start = Json::parse(R"({"field":[1,0],"figures":[0,0,0],"figureRotations":[0,0,0]})");
    const game::rules::Verdict v = game::rules::Verify(badStart);
    EXPECT_FALSE(v.ok);
    EXPECT_TRUE(v.fromRecord);
}

// A log from a stored board starts there, with the seed as its generator, and says so.
TEST(FiguresReplay, ALogFromAStoredBoardStartsThereAndSaysSo) {
    const figures::State start = On(R"(
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . 1 1 1 1 1 1 1
    )",
                                    {Figures1010::kTee, -1, -1}, {0, 0, 0}, 30);
    game::rules::GameLog log;
    log.game = "figures";
    log.config = figures::Config{}.ToJson();
    log.seed = 8;
    log.start = start.ToJson();
    log.moves = {figures::Move{0, {0, 0}}.ToJson()};
    const game::rules::Verdict v = game::rules::Verify(log.ToJson());
    EXPECT_TRUE(v.ok) << v.reason;
    EXPECT_TRUE(v.fromRecord);
    EXPECT_EQ(v.score, 30 + 14);
    EXPECT_NE(game::rules::Describe(v).find("a stored board"), std::string::npos);
}
