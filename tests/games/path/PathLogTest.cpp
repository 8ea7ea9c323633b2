// The path game's log: every game played through the controller replays with the rules alone
// to the score the controller showed, across reloads and from records kept before logs; a log
// that was tampered with is refused at the move that was changed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "PathGame.hpp"
#include "games/path/rules/Game.hpp"
#include "rules/Verify.hpp"
#include "support/AsciiBoard.hpp"

namespace path_test {
namespace {

using game::Cell;
namespace path = game::rules::path;
using Json = nlohmann::ordered_json;

// The standard game of one board, as the carousel shows it.
PathGame::Options Standard(bool hexagonal, std::uint64_t seed) {
    PathGame::Options options;
    options.hexagonal = hexagonal;
    options.seed = seed;
    options.coinProbability = path::SquareConfig().coinProbability;
    options.moveDuration = 0.01f;
    return options;
}
Cell StandardSize(bool hexagonal) { return hexagonal ? path::HexConfig().size : path::SquareConfig().size; }

// One random legal move by taps, a merging one when there is one half of the time; false once
// the game is over.
bool PlayOne(PathGame& game, std::mt19937& bot) {
    const path::State& s = game.controller().RulesState();
    if (path::IsOver(s)) return false;
    std::vector<path::Move> moves, merging;
    for (Cell from : s.board.cells()) {
        if (s.board[from] == 0) continue;
        for (Cell to : path::ReachableCells(s.board, from, s.config.shape)) {
            moves.push_back({from, to});
            game::Grid<int> after = s.board;
            after[to] = after[from];
            after[from] = 0;
            if (path::GroupOf(after, to, s.config.shape).size() >= 4) merging.push_back({from, to});
        }
    }
    if (moves.empty()) {
        ADD_FAILURE() << "no legal move on a board that is not over";
        return false;
    }
    const auto& pick = !merging.empty() && bot() % 2 == 0 ? merging : moves;
    const path::Move m = pick[bot() % pick.size()];
    game.Tap(m.from);
    game.Tap(m.to);
    game.RunUntilIdle(0.3f);
    return true;
}

// Plays to the end of the game or `limit` moves; the number of moves played.
int PlayOn(PathGame& game, std::mt19937& bot, int limit) {
    int played = 0;
    while (played < limit && PlayOne(game, bot)) ++played;
    return played;
}

// The log kept in the game's record, as another program would read it from the store.
std::string RecordedLog(const PathGame& game) { return Json::parse(game.Saved()).at("log").dump(); }

}  // namespace

TEST(PathLog, APlayedGameReplaysToTheShownScoreAcrossAReloadOnBothBoards) {
    for (bool hexagonal : {false, true}) {
        SCOPED_TRACE(hexagonal ? "hexagonal" : "square");
        PathGame game = PathGame::Fresh(StandardSize(hexagonal), Standard(hexagonal, 3));
        std::mt19937 bot(11);
        ASSERT_EQ(PlayOn(game, bot, 12), 12);

        // Mid-game the record's log proves the score so far.
        game::rules::Verdict v = game::rules::Verify(RecordedLog(game));
        EXPECT_TRUE(v.ok) << game::rules::Describe(v);
        EXPECT_EQ(v.game, hexagonal ? "hex" : "path");
        EXPECT_EQ(v.moves, 12u);
        EXPECT_EQ(v.score, game.Score());
        EXPECT_FALSE(v.over);
        EXPECT_FALSE(v.fromRecord);

        // Loaded again, the game draws a fresh preview from its own generator and plays on to
        // its end; the finished log stays in the record.
        const std::vector<int> board = game.SavedField();
        game.Restart();
        EXPECT_EQ(game.controller().FieldNumbers(), board);
        const int more = PlayOn(game, bot, 1000);
        ASSERT_EQ(game.gameOvers, 1) << "the game did not end in " << more << " more moves";
        EXPECT_TRUE(game.SavedField().empty());
        v = game::rules::Verify(RecordedLog(game));
        EXPECT_TRUE(v.ok) << game::rules::Describe(v);
        EXPECT_EQ(v.moves, 12u + 1u + static_cast<std::size_t>(more)) << "the moves and the load";
        EXPECT_EQ(v.score, game.Score());
        EXPECT_GT(v.score, 0);
        EXPECT_TRUE(v.over);

        // The next deal starts a new log from a fresh seed.
        const std::uint64_t seed = game.controller().Log().seed;
        game.Restart();
        EXPECT_NE(game.controller().Log().seed, seed);
        EXPECT_TRUE(game.controller().Log().moves.empty());
    }
}

TEST(PathLog, ALogWithOneMoveAlteredIsRefusedAtThatMove) {
    std::mt19937 bot(7);
    game::rules::GameLog log;
    {
        PathGame game = PathGame::Fresh(StandardSize(false), Standard(false, 5));
        ASSERT_EQ(PlayOn(game, bot, 20), 20);
        log = game.controller().Log();
    }
    ASSERT_TRUE(game::rules::Verify(log).ok);

    constexpr std::size_t kAt = 9;
    const path::Move played = *path::Move::FromJson(log.moves[kAt]);
    // A cell that holds a brick once the moves before have been played: the moved brick's own.
    const Json onto = path::Move{played.from, played.from}.ToJson();
    struct Case {
        const char* name;
        Json move;
        const char* reason;
    };
    const Case cases[] = {
        {"onto a brick", onto, "is not empty"},
        {"from an empty cell", path::Move{played.to, played.from}.ToJson(), "no brick stands at"},
        {"off the board", path::Move{played.from, {9, 0}}.ToJson(), "off the board"},
        {"not a move", Json::array({1, 2}), "not [fx,fy,tx,ty]"},
        {"a load out of place", Json("loaded"), "not [fx,fy,tx,ty]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::rules::GameLog altered = log;
        altered.moves[kAt] = c.move;
        const game::rules::Verdict v = game::rules::Verify(altered.ToJson());
        EXPECT_FALSE(v.ok);
        EXPECT_EQ(v.badMove, kAt);
        EXPECT_EQ(v.moves, kAt);
        EXPECT_NE(v.reason.find(c.reason), std::string::npos) << v.reason;
        EXPECT_NE(game::rules::Describe(v).find("move 10 is not legal"), std::string::npos)
            << game::rules::Describe(v);
    }

    // A move after the end of the game.
    PathGame ended = PathGame::Fresh(StandardSize(false), Standard(false, 6));
    PlayOn(ended, bot, 1000);
    ASSERT_EQ(ended.gameOvers, 1);
    game::rules::GameLog over = ended.controller().Log();
    over.moves.push_back(path::Move{{0, 0}, {1, 0}}.ToJson());
    const game::rules::Verdict v = game::rules::Verify(over);
    EXPECT_EQ(v.badMove, over.moves.size() - 1);
    EXPECT_EQ(v.reason, "the game is over");
}

TEST(PathLog, OnlyTheGamesOwnStandardConfigIsProved) {
    game::rules::GameLog log;
    {
        PathGame game = PathGame::Fresh(StandardSize(false), Standard(false, 2));
        std::mt19937 bot(3);
        PlayOn(game, bot, 5);
        log = game.controller().Log();
    }
    ASSERT_TRUE(game::rules::Verify(log).ok);
    struct Case {
        const char* name;
        const char* member;
        Json value;
    };
    const Case cases[] = {
        {"bricks merge in pairs", "bricksToMerge", 2},
        {"every merge wins a coin", "coinProbability", 1.0},
        {"a preview of one", "nextBricksCount", 1},
        {"a larger board", "width", 12},
        {"the square game as hexagons", "shape", "hexagonal"},
        {"no shape", "shape", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::rules::GameLog cheaper = log;
        cheaper.config[c.member] = c.value;
        const game::rules::Verdict v = game::rules::Verify(cheaper);
        EXPECT_FALSE(v.ok);
        EXPECT_EQ(v.badMove, std::nullopt);
        EXPECT_NE(v.reason.find("\"config\""), std::string::npos) << v.reason;
    }
    // A log of the square game named as the hexagonal one.
    game::rules::GameLog renamed = log;
    renamed.game = "hex";
    EXPECT_FALSE(game::rules::Verify(renamed).ok);
    // A test's small board replays against its own config, never as a proof.
    PathGame small = PathGame::FromAscii(R"(
        . 2 .
        2 . 2
        . . 2
    )");
    small.Tap(2, 0);
    small.Tap(1, 1);
    small.RunUntilIdle();
    EXPECT_FALSE(game::rules::Verify(small.controller().Log()).ok);
    const game::rules::Verdict own =
        path::Replay(small.controller().Log(), small.controller().RulesState().config);
    EXPECT_TRUE(own.ok) << game::rules::Describe(own);
    EXPECT_EQ(own.score, 8);
}

TEST(PathLog, ARecordFromBeforeLogsLoadsPlaysOnAndItsLogReplaysFromThatBoard) {
    // A board kept before logs: no generator, no log.
    game::Grid<int> board(9, 9);
    board[{0, 0}] = 2;
    board[{1, 0}] = 2;
    board[{0, 1}] = 2;
    board[{4, 4}] = 64;
    board[{8, 8}] = 2;
    PathGame::Options options = Standard(false, 9);
    options.savedText =
        Json{{"score", 40}, {"topScore", 90}, {"field", testing_support::ToSavedBoard(board)}}.dump();
    PathGame game = PathGame::Fresh({9, 9}, options);
    EXPECT_EQ(game.Numbers(), board);
    EXPECT_EQ(game.Score(), 40);
    const game::rules::GameLog& log = game.controller().Log();
    ASSERT_TRUE(log.start.has_value()) << "the log says it starts from the stored board";
    EXPECT_EQ(log.start->at("board"), Json(testing_support::ToSavedBoard(board)));
    EXPECT_EQ(log.start->at("score"), 40);

    // The merge the board was left one move from: four 2s make an 8. Then more moves.
    game.Tap(8, 8);
    game.Tap(1, 1);
    game.RunUntilIdle();
    std::mt19937 bot(5);
    PlayOn(game, bot, 15);
    EXPECT_GE(game.Score(), 40 + 8);
    const game::rules::Verdict v = game::rules::Verify(RecordedLog(game));
    EXPECT_TRUE(v.ok) << game::rules::Describe(v);
    EXPECT_TRUE(v.fromRecord);
    EXPECT_EQ(v.score, game.Score());
    EXPECT_NE(game::rules::Describe(v).find("start: a stored board"), std::string::npos);
    const Json saved = Json::parse(game.Saved());
    EXPECT_TRUE(saved.contains("random"));
}

}  // namespace path_test

namespace path_test {

// A log's start reads back as it was written, and leniently where it was not: what cannot be
// read keeps the fresh game's value or is drawn again from the log's seed.
TEST(PathLog, AStartReadsBackWholeAndLenientlyWhereItIsDamaged) {
    namespace path = game::rules::path;
    using Json = nlohmann::ordered_json;
    const path::Config config = path::SquareConfig();
    path::State dealt = path::Deal(config, 21);
    dealt.score = 123;
    const path::State back = path::State::FromJson(config, dealt.ToJson(), 5);
    EXPECT_EQ(back.board, dealt.board);
    EXPECT_EQ(back.score, 123);
    EXPECT_EQ(back.preview, dealt.preview);
    EXPECT_EQ(back.random.State(), dealt.random.State());

    // A preview drawn again comes from the start's own generator.
    path::State drawn;
    drawn.config = config;
    drawn.random = dealt.random;
    path::DrawPreview(drawn);
    struct Case {
        const char* name;
        const char* member;
        Json value;
        bool boardKept, previewKept;
    };
    const Case cases[] = {
        {"a board of another size", "board", Json::array({2, 4}), false, true},
        {"a preview too short", "preview", Json::array({2}), true, false},
        {"a preview with a zero", "preview", Json::array({2, 0, 4}), true, false},
        {"no generator", "random", nullptr, true, true},
    };
    EXPECT_NE(drawn.preview, dealt.preview) << "a preview drawn again would go unnoticed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json start = dealt.ToJson();
        start[c.member] = c.value;
        const path::State s = path::State::FromJson(config, start, 5);
        EXPECT_EQ(s.board == dealt.board, c.boardKept);
        if (!c.boardKept) {
            EXPECT_EQ(s.board, game::Grid<int>(config.size));
        }
        EXPECT_EQ(s.preview, c.previewKept ? dealt.preview : drawn.preview);
        EXPECT_EQ(s.score, 123);
    }
    Json unseeded = dealt.ToJson();
    unseeded.erase("random");
    EXPECT_EQ(path::State::FromJson(config, unseeded, 5).random.State(), 5u) << "the log's seed stands in";
    EXPECT_EQ(path::Move::FromJson(path::Move{{1, 2}, {3, 4}}.ToJson()), (path::Move{{1, 2}, {3, 4}}));
    EXPECT_EQ(path::Move::FromJson(Json::array({1, 2, 3, 4294967296})), std::nullopt);
}

}  // namespace path_test
