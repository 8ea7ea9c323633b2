#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GroupTapGame.hpp"
#include "games/grouptap/rules/Rules.hpp"
#include "rules/Verify.hpp"
#include "support/AsciiBoard.hpp"

using namespace grouptap_testing;
using game::Cell;
using game::Grid;
namespace gt = game::rules::grouptap;
using testing_support::TestWorld;
using testing_support::ToAscii;

namespace {

// What a tap should leave before the refill, worked out on plain numbers: the tapped group
// (if it has two or more bricks) merges into the tapped cell, which grows by one, and every
// column closes up downwards. Refilled cells are left 0.
struct Expected {
    Grid<int> board;
    int scored = 0;
};

Expected MergeAndFall(const Grid<int>& before, Cell tap) {
    const int number = before[tap];
    Grid<char> inGroup(before.width(), before.height(), 0);
    std::vector<Cell> stack{tap};
    inGroup[tap] = 1;
    int size = 0;
    while (!stack.empty()) {
        const Cell c = stack.back();
        stack.pop_back();
        ++size;
        for (Cell n : {Cell{c.x, c.y + 1}, Cell{c.x, c.y - 1}, Cell{c.x - 1, c.y}, Cell{c.x + 1, c.y}})
            if (before.inBounds(n) && !inGroup[n] && before[n] == number) {
                inGroup[n] = 1;
                stack.push_back(n);
            }
    }
    if (size < 2) return {before, 0};

    Grid<int> merged = before;
    for (Cell c : merged.cells())
        if (inGroup[c]) merged[c] = 0;
    merged[tap] = number + 1;

    Grid<int> fallen(before.width(), before.height(), 0);
    for (int x = 0; x < merged.width(); ++x) {
        int to = 0;
        for (int y = 0; y < merged.height(); ++y)
            if (merged(x, y) > 0) fallen(x, to++) = merged(x, y);
    }
    return {fallen, number + 1};
}

bool AnyEqualNeighbours(const Grid<int>& board) {
    for (Cell c : board.cells())
        for (Cell n : {Cell{c.x + 1, c.y}, Cell{c.x, c.y + 1}})
            if (board.inBounds(n) && board[n] == board[c]) return true;
    return false;
}

}  // namespace

// A bot taps random bricks; after every turn the board is full of numbers from 1 up, the bricks
// that stayed are where gravity puts them, the refill used the range the board allows, the
// saved board equals the live one, and a board without equal neighbours has ended the game
// with a log that verifies to its score.
TEST(GroupTapProperty, RandomTapsKeepTheBoardFullFallenAndSaved) {
    constexpr int kTaps = 2000;
    constexpr float kBigFrame = 0.25f;
    game::GroupTapSetup setup = TestSetup({5, 5});
    setup.moveDuration = 0.05f;  // every move ends within one big frame

    for (std::uint32_t seed : {1u, 7u, 42u, 2024u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TestWorld world(seed);
        std::mt19937 bot(seed);
        auto game = std::make_unique<GroupTapGame>(GroupTapGame::Fresh(world, setup));
        int games = 1;
        int merges = 0;

        for (int turn = 0; turn < kTaps; ++turn) {
            const Grid<int> before = game->Numbers();
            const int scoreBefore = game->Score();
            const Cell tap{static_cast<int>(bot() % 5), static_cast<int>(bot() % 5)};
            const Expected expected = MergeAndFall(before, tap);
            if (expected.scored > 0) ++merges;

            game->Tap(tap.x, tap.y);
            game->RunUntilIdle(kBigFrame);
            if (testing::Test::HasFailure()) return;

            const Grid<int> after = game->Numbers();
            const std::string where = "turn " + std::to_string(turn) + ", tap (" + std::to_string(tap.x) +
                                      ", " + std::to_string(tap.y) + ") on" + ToAscii(before) + "gave" +
                                      ToAscii(after);
            int highest = 0;
            for (int n : expected.board) highest = std::max(highest, n);
            const int topNew = std::clamp(highest, 4, 6) - 1;
            for (Cell c : after.cells()) {
                if (expected.board[c] > 0) {
                    ASSERT_EQ(after[c], expected.board[c]) << where;
                } else {
                    ASSERT_GE(after[c], 1) << where;
                    ASSERT_LE(after[c], topNew) << where;
                }
            }
            ASSERT_EQ(game->Score() - scoreBefore, expected.scored) << where;
            ASSERT_EQ(game->controller().fieldTransform->childCount(), 25) << where;
            // The bricks mirror the rules' state.
            ASSERT_EQ(game->controller().FieldNumbers(), testing_support::ToSavedBoard(after)) << where;

            if (AnyEqualNeighbours(after)) {
                ASSERT_EQ(game->GameOvers(), 0) << where;
                ASSERT_FALSE(game->controller().IsAnimating()) << where;
                ASSERT_EQ(game->SavedBoard(), testing_support::ToSavedBoard(after)) << where;
            } else {
                ASSERT_EQ(game->GameOvers(), 1) << where;
                ASSERT_TRUE(game->SavedBoard().empty()) << where;
                // The game's log replays to the score it showed.
                const game::rules::Verdict v =
                    gt::ReplayAs(game->controller().Log(), gt::Config{{5, 5}, setup.coinProbability});
                ASSERT_TRUE(v.ok) << game::rules::Describe(v) << where;
                ASSERT_TRUE(v.over) << where;
                ASSERT_EQ(v.score, game->Score()) << where;
                // Start again, as the restart button would.
                game->Destroy();
                game = std::make_unique<GroupTapGame>(GroupTapGame::Create(world, setup));
                for (int n : game->Numbers()) ASSERT_TRUE(n >= 1 && n <= 3) << n;
                ++games;
            }
        }
        // The bot must have played real games, not only lone taps.
        EXPECT_GT(merges, kTaps / 4);
        EXPECT_GT(games, 1);
    }
}

// The rules on random full boards of several shapes against the model above: the merge and the
// fall give the model's board, the falls list every brick once and straight down, the refill
// fills exactly the holes within the board's range, and the game-over test agrees.
TEST(GroupTapProperty, RulesAgreeWithThePlainModelOnRandomBoards) {
    constexpr int kBoards = 3000;
    std::mt19937 rng(99);
    auto draw = [&rng](int min, int maxExclusive) {
        return std::uniform_int_distribution<int>(min, maxExclusive - 1)(rng);
    };
    int merges = 0, overs = 0;
    for (Cell size : {Cell{5, 5}, Cell{6, 4}, Cell{3, 7}}) {
        for (int i = 0; i < kBoards; ++i) {
            Grid<int> before(size);
            const int top = 2 + static_cast<int>(rng() % 5);  // few numbers make big groups
            for (int& n : before) n = 1 + static_cast<int>(rng() % static_cast<unsigned>(top));
            const Cell tap{static_cast<int>(rng() % static_cast<unsigned>(size.x)),
                           static_cast<int>(rng() % static_cast<unsigned>(size.y))};
            const Expected expected = MergeAndFall(before, tap);
            const std::string where =
                "tap (" + std::to_string(tap.x) + ", " + std::to_string(tap.y) + ") on" + ToAscii(before);

            Grid<int> board = before;
            const gt::Merge merge = gt::MergeAt(board, tap);
            const Grid<int> merged = board;
            const std::vector<gt::Fall> falls = gt::Settle(board);
            ASSERT_EQ(ToAscii(board), ToAscii(expected.board)) << where;
            ASSERT_EQ(merge.grown, expected.scored) << where;
            if (merge.grown > 0) ++merges;

            Grid<int> replayed(size);
            int bricks = 0;
            for (int n : merged) bricks += n > 0;
            ASSERT_EQ(static_cast<int>(falls.size()), bricks) << where;
            for (const gt::Fall& f : falls) {
                ASSERT_EQ(f.from.x, f.to.x) << where;
                ASSERT_LE(f.to.y, f.from.y) << where;
                ASSERT_EQ(replayed[f.to], 0) << where;
                replayed[f.to] = merged[f.from];
            }
            ASSERT_EQ(replayed, board) << where;

            int highest = 0;
            for (int n : board) highest = std::max(highest, n);
            const Grid<int> fallen = board;
            const auto placed = gt::Refill(board, draw);
            int holes = 0;
            for (Cell c : fallen.cells()) {
                if (fallen[c] > 0) {
                    ASSERT_EQ(board[c], fallen[c]) << where;
                    continue;
                }
                ++holes;
                ASSERT_GE(board[c], 1) << where;
                ASSERT_LE(board[c], std::clamp(highest, 4, 6) - 1) << where;
            }
            ASSERT_EQ(static_cast<int>(placed.size()), holes) << where;

            const bool over = gt::IsGameOver(board);
            ASSERT_EQ(over, !AnyEqualNeighbours(board)) << where << "refilled" << ToAscii(board);
            overs += over;
        }
    }
    // Real merges and real ends, not only lone taps.
    EXPECT_GT(merges, kBoards);
    EXPECT_GT(overs, 0);
}
