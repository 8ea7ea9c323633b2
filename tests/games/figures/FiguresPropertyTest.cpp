#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "FiguresGame.hpp"
#include "games/figures/Figures1010.hpp"
#include "support/AsciiBoard.hpp"

using namespace figures_testing;
using game::Cell;
using game::Grid;
using testing_support::TestWorld;
using testing_support::ToAscii;

namespace {

// The cells a shape takes with its bounding box's lower-left corner on `at`, worked out from
// the shape table alone: bricks at (column, rows up from the bottom), turned counter-clockwise
// a quarter at a time, then moved so the smallest x and y are 0.
std::vector<Cell> ModelCells(int shapeIndex, float turn, Cell at) {
    const game::FigureShape& shape = game::Figures1010::Figures[static_cast<size_t>(shapeIndex)];
    std::vector<Cell> cells;
    for (int r = 0; r < shape.rows; ++r)
        for (int c = 0; c < shape.cols; ++c)
            if (shape.At(r, c)) cells.push_back({c, shape.rows - 1 - r});
    for (int q = static_cast<int>(turn / 90); q > 0; --q)
        for (Cell& p : cells) p = {-p.y, p.x};
    int minX = 1 << 20, minY = 1 << 20;
    for (Cell p : cells) minX = std::min(minX, p.x), minY = std::min(minY, p.y);
    for (Cell& p : cells) p = {p.x - minX + at.x, p.y - minY + at.y};
    return cells;
}

bool Fits(const Grid<int>& board, const std::vector<Cell>& cells) {
    return std::all_of(cells.begin(), cells.end(), [&](Cell c) { return board.inBounds(c) && !board[c]; });
}

// Places the cells and clears full columns and rows together; returns the cells cleared.
int PlaceAndClear(Grid<int>& board, const std::vector<Cell>& cells) {
    for (Cell c : cells) board[c] = 1;
    Grid<int> clear(board.width(), board.height(), 0);
    for (int x = 0; x < board.width(); ++x) {
        bool full = true;
        for (int y = 0; y < board.height(); ++y) full = full && board(x, y);
        if (full)
            for (int y = 0; y < board.height(); ++y) clear(x, y) = 1;
    }
    for (int y = 0; y < board.height(); ++y) {
        bool full = true;
        for (int x = 0; x < board.width(); ++x) full = full && board(x, y);
        if (full)
            for (int x = 0; x < board.width(); ++x) clear(x, y) = 1;
    }
    int cleared = 0;
    for (Cell c : board.cells())
        if (clear[c]) board[c] = 0, ++cleared;
    return cleared;
}

Grid<int> Live(const FiguresGame& game) {
    const Cell size = game.controller().BoardSize();
    return testing_support::FromSavedBoard(game.controller().FieldNumbers(), size.x, size.y);
}

}  // namespace

// A bot drops random waiting figures on random cells where the shape table says they fit,
// through the pointer. After every placement the board is the model's (no full line left),
// the score rose by the bricks placed plus the cells cleared, and the saved board is the live
// one; a game ends exactly when no waiting figure fits in its turn, and a new one follows.
class FiguresProperty : public testing::TestWithParam<std::uint32_t> {};

TEST_P(FiguresProperty, RandomLegalPlacementsKeepBoardScoreAndSaveInStep) {
    constexpr int kPlacements = 1000;
    const std::uint32_t seed = GetParam();
    TestWorld world(seed);
    std::mt19937 bot(seed);
    FiguresGame game = FiguresGame::Fresh(world);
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
            ++gamesOver;
            game.Destroy();
            game = FiguresGame::Create(world, TestSetup());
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
