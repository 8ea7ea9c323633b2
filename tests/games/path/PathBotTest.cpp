// A seeded bot plays random legal moves through real taps on both boards and checks after
// every turn that the board, its bricks, the saved record and the score agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "PathGame.hpp"
#include "games/path/rules/Game.hpp"
#include "support/AsciiBoard.hpp"
#include "ui/CoinVFX.hpp"

namespace path_test {
namespace {

using game::Cell;

// Counts accepted moves only: refused taps don't add to it, and a restart after game over doesn't
// reset it, so one run can span several games.
constexpr int kMoves = 2000;

// Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, 6 & 5 is 4. Zero
// would pass the mask too, hence the n > 0 test.
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The grid and the bricks under the board hold the same bricks, each once, in place.
void ExpectBoardConsistent(const game::GameController& ctl, const std::string& where) {
    SCOPED_TRACE(where);
    std::set<const game::NumberedBrick*> onBoard;
    const game::Grid<int> numbers = ctl.Numbers();
    for (Cell c : numbers.cells()) {
        const auto brick = ctl.BrickAt(c);
        if (!brick) continue;
        EXPECT_TRUE(onBoard.insert(brick.get()).second) << "one brick in two cells";
        EXPECT_EQ(brick->object().parent(), ctl.fieldTransform.get());
        EXPECT_EQ(brick->rect().anchoredPosition(), ctl.EmptyBrickAt(c)->rect().anchoredPosition())
            << "brick off its cell " << testing::PrintToString(c);
        const int n = brick->Number();
        EXPECT_TRUE(IsPowerOfTwo(n)) << n;
        EXPECT_EQ(brick->ColorIndex(), game::GameController::GetColorIndex(n));
        EXPECT_EQ(brick->label->text, std::to_string(n));
    }
    // The bricks show the game the rules hold.
    EXPECT_EQ(ctl.FieldNumbers(), std::vector<int>(numbers.begin(), numbers.end()));
    EXPECT_EQ(ctl.NextNumbers(), ctl.RulesState().preview);
    std::vector<game::NumberedBrick*> under;
    ctl.fieldTransform->GetComponentsInChildren(under);
    EXPECT_EQ(under.size(), onBoard.size()) << "bricks under the board that are not on it";
    for (auto* b : under) EXPECT_TRUE(onBoard.count(b)) << "a stray brick under the board";

    const std::vector<int> next = ctl.NextNumbers();
    EXPECT_EQ(next.size(), 3u);
    for (int n : next) EXPECT_TRUE(n == 1 || n == 2 || n == 4 || n == 8) << n;
}

// The bot's own model of the two boards' neighbours, so that it knows which moves are legal
// without asking the game, and the game's refusals can be checked against it.
std::vector<Cell> Neighbours(Cell c, Cell size, bool hexagonal) {
    std::vector<Cell> out;
    auto add = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < size.x && y < size.y) out.push_back({x, y});
    };
    add(c.x, c.y + 1);
    add(c.x, c.y - 1);
    add(c.x - 1, c.y);
    add(c.x + 1, c.y);
    if (hexagonal) {
        // Odd columns sit half a cell higher, so their side neighbours are in the same row and the
        // one above; for even columns, the same row and the one below. (1, 1) touches (0, 2) and
        // (2, 2), while (2, 2) touches (1, 1) and (3, 1).
        const int dy = (c.x % 2 == 1) ? 1 : -1;
        add(c.x - 1, c.y + dy);
        add(c.x + 1, c.y + dy);
    }
    return out;
}

// Empty cells reachable from `from` through empty cells.
std::vector<Cell> Reachable(const game::Grid<int>& board, Cell from, bool hexagonal) {
    // Breadth-first search in which seen is both the visited set and the queue. It grows during
    // the loop, so it is walked by index; iterators could be invalidated by push_back. The start
    // cell holds the brick itself and never enters out.
    std::vector<Cell> seen{from}, out;
    for (size_t i = 0; i < seen.size(); ++i)
        for (Cell n : Neighbours(seen[i], board.size(), hexagonal)) {
            if (board[n] != 0 || std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
            seen.push_back(n);
            out.push_back(n);
        }
    return out;
}

struct BotCase {
    bool hexagonal;
    std::uint64_t seed;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BotCase.
void PrintTo(const BotCase& c, std::ostream* os) {
    *os << (c.hexagonal ? "hexagonal" : "square") << " board, seed " << c.seed;
}

class PathBot : public testing::TestWithParam<BotCase> {};

TEST_P(PathBot, RandomLegalMovesKeepBoardBricksRecordAndScoreInStep) {
    const BotCase param = GetParam();
    game::RegisterCoinVFX();
    PathGame::Options options;
    options.hexagonal = param.hexagonal;
    options.seed = param.seed;
    options.moveDuration = 0.01f;  // shorter than a frame: moves finish inside their call
    options.coinProbability = 0.3f;
    options.sounds = true;
    options.noPathWarning = true;
    PathGame game = PathGame::Fresh(param.hexagonal ? Cell{9, 8} : Cell{9, 9}, options);
    std::mt19937 bot(static_cast<unsigned>(param.seed * 7919 + (param.hexagonal ? 1 : 0)));
    auto pick = [&bot](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(bot); };

    int moves = 0, games = 1, gameOvers = 0, refusals = 0, scored = 0;
    int lastScore = game.Score();
    ExpectBoardConsistent(game.controller(), "fresh board");
    while (moves < kMoves && !testing::Test::HasFailure()) {
        const game::Grid<int> before = game.Numbers();
        std::vector<Cell> bricks;
        for (Cell c : before.cells())
            if (before[c]) bricks.push_back(c);
        ASSERT_FALSE(bricks.empty());
        // A brick with somewhere to go; one always exists while a cell is empty.
        std::shuffle(bricks.begin(), bricks.end(), bot);
        Cell from{};
        std::vector<Cell> reachable, unreachable;
        for (Cell b : bricks) {
            reachable = Reachable(before, b, param.hexagonal);
            if (reachable.empty()) continue;
            from = b;
            unreachable.clear();
            for (Cell c : before.cells())
                if (!before[c] && std::find(reachable.begin(), reachable.end(), c) == reachable.end())
                    unreachable.push_back(c);
            break;
        }
        ASSERT_FALSE(reachable.empty()) << "no legal move on a board that is not over";

        const int noPaths = game.noPaths;
        if (!unreachable.empty() && pick(10) == 0) {
            // Now and then a cell out of reach: refused, and nothing changes but the selection.
            game.Tap(from);
            game.Tap(unreachable[pick(unreachable.size())]);
            EXPECT_EQ(game.noPaths, noPaths + 1);
            EXPECT_EQ(game.Numbers(), before);
            EXPECT_EQ(game.controller().SelectedCell(), std::nullopt);
            ++refusals;
            continue;
        }
        // Half the time a cell beside an equal number, so that groups form and merge.
        std::vector<Cell> beside;
        for (Cell c : reachable)
            for (Cell n : Neighbours(c, before.size(), param.hexagonal))
                if (!(n == from) && before[n] == before[from]) {
                    beside.push_back(c);
                    break;
                }
        const std::vector<Cell>& targets = !beside.empty() && pick(2) == 0 ? beside : reachable;
        game.Tap(from);
        game.Tap(targets[pick(targets.size())]);
        EXPECT_EQ(game.noPaths, noPaths) << "a reachable cell was refused";
        ++moves;
        game.RunUntilIdle(0.3f);
        const std::string where = "move " + std::to_string(moves) + " of game " + std::to_string(games) +
                                  testing_support::ToAscii(game.Numbers());
        ExpectBoardConsistent(game.controller(), where);
        SCOPED_TRACE(where);
        EXPECT_GE(game.Score(), lastScore) << "the score went down";
        scored += game.Score() - lastScore;
        EXPECT_GE(game.TopScore(), game.Score());
        lastScore = game.Score();

        const game::Grid<int> after = game.Numbers();
        bool full = true;
        for (int n : after) full = full && n != 0;
        if (game.gameOvers > gameOvers) {
            EXPECT_EQ(game.gameOvers, gameOvers + 1) << "game over raised more than once";
            EXPECT_TRUE(full) << "game over on a board with an empty cell";
            EXPECT_TRUE(game.SavedField().empty());
            EXPECT_TRUE(game.controller().IsAnimating());
            gameOvers = game.gameOvers;
            // The finished game's log replays to the score it showed.
            const game::rules::Verdict v =
                game::rules::path::Replay(game.controller().Log(), game.controller().RulesState().config);
            EXPECT_TRUE(v.ok) << game::rules::Describe(v);
            EXPECT_EQ(v.score, game.Score());
            EXPECT_TRUE(v.over);
            const int top = game.TopScore();
            game.Restart();
            ++games;
            EXPECT_EQ(game.Score(), 0);
            EXPECT_EQ(game.TopScore(), top);
            ExpectBoardConsistent(game.controller(), "fresh board after game over");
            lastScore = 0;
        } else {
            EXPECT_FALSE(full) << "a full board without game over";
            EXPECT_FALSE(game.controller().IsAnimating());
            EXPECT_EQ(game.SavedField(), testing_support::ToSavedBoard(after));
        }
    }
    EXPECT_EQ(moves, kMoves);
    EXPECT_GT(scored, 0) << "the bot never merged anything";
    RecordProperty("scored", scored);
    RecordProperty("games", games);
    RecordProperty("refusals", refusals);
}

INSTANTIATE_TEST_SUITE_P(BothBoards, PathBot,
                         testing::Values(BotCase{false, 1}, BotCase{false, 2}, BotCase{false, 3},
                                         BotCase{true, 1}, BotCase{true, 2}, BotCase{true, 3}),
                         [](const testing::TestParamInfo<BotCase>& info) {
                             // Test names must be unique and free of spaces and punctuation, so
                             // this builds names such as HexagonalSeed2 rather than reusing the
                             // PrintTo text.
                             return std::string(info.param.hexagonal ? "Hexagonal" : "Square") + "Seed" +
                                    std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace path_test
