#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "FiguresGame.hpp"
#include "FiguresModel.hpp"
#include "games/figures/rules/Figures1010.hpp"
#include "rules/Verify.hpp"
#include "support/AsciiBoard.hpp"

using namespace figures_testing;
using game::Cell;
using game::Grid;
using testing_support::TestWorld;
using testing_support::ToAscii;
using namespace figures_model;

namespace {

Grid<int> Live(const FiguresGame& game) {
    const Cell size = game.controller().BoardSize();
    return testing_support::FromSavedBoard(game.controller().FieldNumbers(), size.x, size.y);
}

}  // namespace

// A bot drops random waiting figures on random cells where the shape table says they fit,
// through the pointer. After every placement the board is the model's (no full line left),
// the score rose by the bricks placed plus the cells cleared, and the saved board is the live
// one; a game ends exactly when no waiting figure fits in its turn, its log proves the score
// it showed, and a new one follows.
class FiguresProperty : public testing::TestWithParam<std::uint32_t> {};

TEST_P(FiguresProperty, RandomLegalPlacementsKeepBoardScoreAndSaveInStep) {
    constexpr int kPlacements = 1000;
    const std::uint32_t seed = GetParam();
    TestWorld world(seed);
    std::mt19937 bot(seed);
    FiguresGame game = FiguresGame::Fresh(world, StandardSetup());
    int gamesOver = 0;
    for (int placed = 0; placed < kPlacements; ++placed) {
        SCOPED_TRACE(testing::Message() << "placement " << placed);
        Grid<int> model = Live(game);
        const std::vector<int> figures = game.controller().Figures();
        const std::vector<float> turns = game.controller().FigureRotations();

        struct Move {
            int slot;
            Cell at;
        };
        std::vector<Move> moves;
        for (int s = 0; s < 3; ++s) {
            if (figures[static_cast<size_t>(s)] < 0) continue;
            for (Cell c : model.cells())
                if (Fits(model,
                         ModelCells(figures[static_cast<size_t>(s)], turns[static_cast<size_t>(s)], c)))
                    moves.push_back({s, c});
        }
        ASSERT_FALSE(moves.empty()) << "the game goes on without a fitting figure" << ToAscii(model);
        const Move m = moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(bot)];
        const std::vector<Cell> cells =
            ModelCells(figures[static_cast<size_t>(m.slot)], turns[static_cast<size_t>(m.slot)], m.at);
        const int before = game.Score();

        // A press frame of a whole glide lifts the figure at once, keeping the run short.
        game.Drop(m.slot, m.at.x, m.at.y, game::FigureController::kGlideDuration);

        const int cleared = PlaceAndClear(model, cells);
        ASSERT_EQ(ToAscii(Live(game)), ToAscii(model));
        ASSERT_EQ(game.Score(), before + static_cast<int>(cells.size()) + cleared);

        // The model's own verdict on the figures now waiting.
        bool anyFits = false;
        for (int s = 0; s < 3 && !anyFits; ++s) {
            const int f = game.controller().Figures()[static_cast<size_t>(s)];
            if (f < 0) continue;
            for (Cell c : model.cells())
                if (Fits(model,
                         ModelCells(f, game.controller().FigureRotations()[static_cast<size_t>(s)], c))) {
                    anyFits = true;
                    break;
                }
        }
        ASSERT_EQ(game.GameOvers(), anyFits ? 0 : 1);
        const auto saved = game.Saved();
        if (!anyFits) {
            ASSERT_TRUE(saved->GetField().empty());
            const game::rules::Verdict v = game::rules::Verify(saved->GetLog().dump());
            ASSERT_TRUE(v.ok && v.over) << game::rules::Describe(v);
            ASSERT_EQ(v.score, game.Score());
            ++gamesOver;
            game.Destroy();
            game = FiguresGame::Create(world, StandardSetup());
            ASSERT_EQ(game.Score(), 0);
            continue;
        }
        const std::vector<int> live = game.controller().FieldNumbers();
        ASSERT_EQ(saved->GetField(), std::vector<std::int32_t>(live.begin(), live.end()));
        ASSERT_EQ(saved->Score(), game.Score());
        ASSERT_EQ(saved->GetFigures(), std::vector<std::int32_t>(game.controller().Figures().begin(),
                                                                 game.controller().Figures().end()));
    }
    EXPECT_GT(gamesOver, 0);  // the bot played whole games, ends included
}

INSTANTIATE_TEST_SUITE_P(Seeds, FiguresProperty, testing::Values(1u, 5u, 23u, 2024u));
