// A bot steers with random keys or column touches, during drops and chains too; after every
// landing chain the board must be sound and saved, and the game's log must prove its score.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FallingGame.hpp"
#include "engine/Engine.hpp"
#include "games/falling/rules/Replay.hpp"
#include "support/AsciiBoard.hpp"

using namespace falling_testing;
using game::Cell;
using testing_support::TestWorld;

namespace {

bool PowerOfTwoFromTwo(int n) { return n >= 2 && (n & (n - 1)) == 0; }

// Problems with the board left by a chain, or an empty string: numbers are powers of two from
// 2, no column has a hole under a brick (the new brick at the entry cell aside), and the saved
// record is the live board, the falling brick's cell and the preview.
std::string Unsound(const FallingGame& game) {
    const game::Grid<int> board = game.Numbers();
    if (game.Shown() != board) return "the bricks shown are not the game's board";
    for (Cell c : board.cells())
        if (board[c] != 0 && !PowerOfTwoFromTwo(board[c])) return "a number that is not a power of two";
    for (int x = 0; x < board.width(); ++x) {
        bool gap = false;
        for (int y = 0; y < board.height(); ++y) {
            if (Cell{x, y} == game.Current()) continue;
            if (board(x, y) == 0)
                gap = true;
            else if (gap)
                return "a hole in column " + std::to_string(x);
        }
    }
    const auto saved = game.Saved();
    if (saved->GetField() != std::vector<std::int32_t>(board.begin(), board.end()))
        return "saved board differs";
    if (saved->CurrentBrick() != game.Current()) return "saved falling brick differs";
    if (saved->NextBrick() != game.Next()) return "saved preview differs";
    return {};
}

// Problems with the game's log, or an empty string: it replays with the rules alone to the
// score the game shows, and is over when the game is.
std::string UnprovenLog(const FallingGame& game, bool over) {
    const game::rules::falling::Replayed replayed =
        game::rules::falling::Play(game.controller().RulesState().config, game.controller().Log());
    if (!replayed.verdict.ok) return "the log is refused: " + replayed.verdict.reason;
    if (replayed.verdict.score != game.Score()) return "the log replays to another score";
    if (replayed.verdict.over != over) return over ? "the log is not over" : "the log is over";
    return {};
}

}  // namespace

TEST(FallingProperty, RandomSteeringKeepsColumnsWholeNumbersPowersAndTheSaveExact) {
    constexpr int kBricks = 500;
    constexpr float kFrame = 0.05f;
    for (Controls controls : {Controls::Swipe, Controls::Tap})
        for (std::uint32_t seed : {1u, 7u, 2024u}) {
            SCOPED_TRACE(testing::Message()
                         << (controls == Controls::Tap ? "tap" : "swipe") << " seed " << seed);
            TestWorld world(seed);
            std::mt19937 bot(seed);
            auto chance = [&](double p) { return std::bernoulli_distribution(p)(bot); };
            auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(bot); };
            game::FallingSetup setup = TestSetup({5, 8}, controls);
            setup.moveDuration = 0.02f;
            setup.fallSpeed = 20;

            auto game = std::make_unique<FallingGame>(FallingGame::Fresh(world, setup));
            int bricks = 0, games = 1, overs = 0, lastScore = 0, bestScore = 0;
            bool wasAnimating = false, pressed = false;
            using Phase = engine::PointerInput::Phase;
            while (bricks < kBricks) {
                if (controls == Controls::Swipe) {
                    if (chance(0.15))
                        world.engine().PushKey(chance(0.5) ? engine::Key::Left : engine::Key::Right);
                    if (chance(0.04)) world.engine().PushKey(engine::Key::Down);
                } else if (!pressed && chance(0.1)) {
                    world.engine().PushPointer({Phase::Down, game->ColumnCenter(pick(5)), 0});
                    pressed = true;
                } else if (pressed && chance(0.3)) {
                    world.engine().PushPointer({Phase::Move, game->ColumnCenter(pick(5)), 0});
                } else if (pressed && chance(0.1)) {
                    world.engine().PushPointer({Phase::Up, game->ColumnCenter(pick(5)), 0});
                    pressed = false;
                }
                world.Step(1, kFrame);

                if (game->GameOvers() > 0) {
                    ++bricks;
                    ++overs;
                    ASSERT_EQ(game->GameOvers(), 1);
                    ASSERT_TRUE(game->SavedBoard().empty());
                    ASSERT_EQ(UnprovenLog(*game, true), "");
                    game->Destroy();
                    game = std::make_unique<FallingGame>(FallingGame::Create(world, setup));
                    ++games;
                    ASSERT_EQ(game->Score(), 0);
                    lastScore = 0;
                    wasAnimating = pressed = false;
                    continue;
                }
                const bool animating = game->controller().IsAnimating();
                if (wasAnimating && !animating) {
                    ++bricks;
                    const std::string problem = Unsound(*game);
                    ASSERT_EQ(problem, "") << "after brick " << bricks << game->Ascii();
                    ASSERT_EQ(UnprovenLog(*game, false), "") << "after brick " << bricks;
                    ASSERT_GE(game->Score(), lastScore);
                    lastScore = game->Score();
                    bestScore = std::max(bestScore, lastScore);
                }
                wasAnimating = animating;
            }
            // The bot plays well enough to merge, and badly enough to lose now and then.
            EXPECT_GT(bestScore, 0);
            EXPECT_GT(overs, 0);
            RecordProperty("games", games);
        }
}
