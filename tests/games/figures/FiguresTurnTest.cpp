#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "FiguresGame.hpp"
#include "engine/Engine.hpp"
#include "games/figures/rules/Figures1010.hpp"
#include "records/UserProgress.hpp"
#include "sdk/Vibration.hpp"
#include "support/AsciiBoard.hpp"
#include "ui/CoinVFX.hpp"

using namespace figures_testing;
using game::Cell;
using game::Figures1010;
using testing_support::Ascii;
using testing_support::TestWorld;

namespace {

constexpr float kGlide = game::FigureController::kGlideDuration;

// Bricks that still exist under the board, whatever the grid says.
int BricksOnBoard(const FiguresGame& game) {
    // Walks the components below fieldTransform instead of reading the grid, so bricks still
    // swelling after their cells were cleared count too. Comparing this with FieldNumbers shows up
    // a brick without a cell.
    std::vector<game::NumberedBrick*> bricks;
    game.controller().fieldTransform->GetComponentsInChildren(bricks);
    return static_cast<int>(bricks.size());
}

// Serves as a starting board and as the expected picture after a full clear. Pictures are drawn
// top row first while y counts from the bottom, so the first line is y = 9 and the last is y = 0.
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

}  // namespace

TEST(FiguresStart, AFreshGameShowsNineBricksAndOneFigurePerSlot) {
    // Both sets gather over all the seeds: 30 starts with 3 slots give 90 figures, among which
    // each of the 11 shapes and 4 turns has to turn up.
    std::set<int> shapes;
    std::set<float> turns;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TestWorld world(seed);
        FiguresGame game = FiguresGame::Fresh(world);
        int filled = 0;
        for (int v : game.controller().FieldNumbers()) filled += v;
        EXPECT_EQ(filled, 9);
        EXPECT_EQ(BricksOnBoard(game), 9);  // one brick per cell, none left over
        EXPECT_EQ(game.Score(), 0);
        // The sizes are asserted, not just expected, because the loop below indexes both lists by
        // slot. The shape's range is asserted because it indexes the shape table.
        ASSERT_EQ(game.controller().Figures().size(), 3u);
        ASSERT_EQ(game.controller().FigureRotations().size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const int shape = game.controller().Figures()[static_cast<size_t>(i)];
            const float turn = game.controller().FigureRotations()[static_cast<size_t>(i)];
            ASSERT_GE(shape, 0);
            ASSERT_LT(shape, 11);
            EXPECT_TRUE(turn == 0 || turn == 90 || turn == 180 || turn == 270) << turn;
            EXPECT_EQ(static_cast<int>(game.slot(i).bricks.size()),
                      Figures1010::Figures[static_cast<size_t>(shape)].BrickCount());
            EXPECT_EQ(game.slot(i).rect().localRotation(), turn);
            shapes.insert(shape);
            turns.insert(turn);
        }
    }
    EXPECT_EQ(shapes.size(), 11u);
    EXPECT_EQ(turns.size(), 4u);
}

// Over the edge on any side, or over a brick: nothing is placed, nothing scored or saved, and
// the figure glides back to its tray place and scale.
TEST(FiguresPlace, RefusedPlacementsChangeNothingAndTheFigureGlidesBack) {
    struct Case {
        const char* name;
        int slot, x, y;
    };
    // The only brick is at (5, 5); the tray holds a tee, a bar of four turned 90 and a single. The
    // tee at x = 8 would need x = 10, the bar at y = 7 would reach y = 10, and the tee at (4, 4)
    // has its top brick on (5, 5).
    const Case cases[] = {
        {"tee over the right edge", 0, 8, 0},   {"tee over the left edge", 0, -1, 3},
        {"standing bar over the top", 1, 0, 7}, {"tee over a brick", 0, 4, 4},
        {"single on a brick", 2, 5, 5},
    };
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        // Starting from 5 points instead of 0 makes a lost score show up as well as an added one.
        FiguresGame game = FiguresGame::FromAscii(world, board, {{10, 3, 0}, {0, 90, 0}}, 5);
        const std::string saved = game.SavedText();
        const size_t bricks = game.slot(c.slot).bricks.size();
        game.Drop(c.slot, c.x, c.y);
        EXPECT_EQ(game.Ascii(), Ascii(board));
        EXPECT_EQ(game.Score(), 5);
        EXPECT_EQ(game.controller().Figures(), (std::vector<int>{10, 3, 0}));
        EXPECT_EQ(game.SavedText(), saved);
        EXPECT_EQ(game.slot(c.slot).bricks.size(), bricks);
        EXPECT_EQ(game.PointerUps(c.slot), 1);
        // A sixtieth of a second past the glide's duration, so the glide has ended and position
        // and scale can be compared exactly with the cached ones.
        world.RunFor(kGlide + 1.f / 60.f);
        EXPECT_EQ(game.slot(c.slot).rect().anchoredPosition(), game.slot(c.slot).CachedPosition());
        EXPECT_EQ(game.slot(c.slot).rect().localScale(), game.slot(c.slot).CachedScale());
    }
}

// One point per placed brick and one per cleared cell.
TEST(FiguresPlace, ATeeScoresFourAndFourteenWhenItCompletesARow) {
    struct Case {
        const char* name;
        const char* before;
        int score;
        const char* after;
    };
    // The tee covers (0, 0), (1, 0), (2, 0) and (1, 1), which gives 4. In the second case its base
    // joins the seven bricks from x = 3 on, so the row clears: 4 + 10 = 14. The brick at (1, 1)
    // stays in place; nothing drops into the cleared row.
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
        )"},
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
        )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        // Two singles stay in the tray, so using slot 0 leaves it at -1 instead of bringing a new
        // set. They still fit, so the game goes on and the saved field is not emptied.
        FiguresGame game = FiguresGame::FromAscii(world, c.before, {{Figures1010::kTee, 0, 0}, {0, 0, 0}});
        game.Drop(0, 0, 0);
        EXPECT_EQ(game.Ascii(), Ascii(c.after));
        EXPECT_EQ(game.Score(), c.score);
        EXPECT_EQ(game.controller().Figures(), (std::vector<int>{-1, 0, 0}));
        EXPECT_TRUE(game.slot(0).bricks.empty());
        // The saved board is the live one.
        const std::vector<int> live = game.controller().FieldNumbers();
        EXPECT_EQ(game.Saved()->GetField(), std::vector<std::int32_t>(live.begin(), live.end()));
        EXPECT_EQ(game.Saved()->Score(), c.score);
    }
}

TEST(FiguresPlace, ARowAndAColumnClearTogetherAndTheSharedCellScoresOnce) {
    TestWorld world;
    const int vibrations = sdk::Vibration::Count();
    FiguresGame game = FiguresGame::FromAscii(world, R"(
        . . . . . . . . . 1
        . . . . . . . . . 1
        . . . . . . . . . 1
        . . . . . . . . . 1
        . . . . . . . . . 1
        . . . . . . . . . 1
        . . . . . . . . . 1
        . . . . . . . . . 1
        . . . . . . . . . 1
        1 1 1 1 1 1 1 1 1 .
    )",
                                              {{0, 0, 0}, {0, 0, 0}});
    game.Drop(0, 9, 0);
    EXPECT_EQ(game.Ascii(), Ascii(kEmpty10));
    EXPECT_EQ(game.Score(), 1 + 10 + 10 - 1);
    EXPECT_EQ(sdk::Vibration::Count(), vibrations + 1);
    // The cleared bricks swell, then go.
    EXPECT_EQ(BricksOnBoard(game), 19);
    world.RunFor(0.1f);
    std::vector<game::NumberedBrick*> swelling;
    game.controller().fieldTransform->GetComponentsInChildren(swelling);
    ASSERT_EQ(swelling.size(), 19u);
    for (const game::NumberedBrick* b : swelling) EXPECT_GT(b->rect().localScale().x, 1.05f);
    world.RunFor(0.2f);
    EXPECT_EQ(BricksOnBoard(game), 0);
}

// The last figure of a set brings a new set, which is saved and which the game-over test
// then looks at: three singles fit the last free cells, three bars of two do not.
TEST(FiguresPlace, TheLastFigureOfASetDealsANewSetBeforeSavingAndTheGameOverTest) {
    struct Case {
        int shape;
        int gameOvers;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << "new shape " << c.shape);
        TestWorld world;
        FiguresGame game = FiguresGame::FromAscii(world, R"(
            . 1 1 1 .
            1 1 1 . 1
            1 1 . 1 1
            1 . 1 1 1
            . 1 1 1 1
        )",
                                                  {{-1, -1, 0}, {0, 0, 0}});
        // Per slot: shape, quarter turns.
        game.controller().ScriptDraws({c.shape, 0, c.shape, 1, c.shape, 2});
        game.Drop(2, 0, 4);
        EXPECT_EQ(game.controller().Figures(), (std::vector<int>{c.shape, c.shape, c.shape}));
        EXPECT_EQ(game.controller().FigureRotations(), (std::vector<float>{0, 90, 180}));
        const auto saved = game.Saved();
        EXPECT_EQ(saved->GetFigures(), (std::vector<std::int32_t>{c.shape, c.shape, c.shape}));
        EXPECT_EQ(saved->GetFigureRotations(), (std::vector<float>{0, 90, 180}));
        EXPECT_EQ(game.GameOvers(), c.gameOvers);
        EXPECT_EQ(saved->GetField().empty(), c.gameOvers == 1);
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(game.slot(i).bricks.empty());
    }
}

// Only the current turn counts: a lying bar of two finds no room where a standing one would.
TEST(FiguresGameOver, NoFigureFittingInItsCurrentTurnEndsTheGameAndTheNextStartIsFresh) {
    const char* board = R"(
        1 . . 1 1
        1 1 1 1 .
        1 1 . 1 1
        . 1 1 1 1
        . 1 1 . 1
    )";
    // Once the single lies at (2, 4), no two free cells are side by side, and only (0, 0) and (0,
    // 1) are free one above the other. So the lying bar ends the game and the one turned 90 does
    // not.
    for (const float turn : {0.f, 90.f}) {
        SCOPED_TRACE(testing::Message() << "bar turned " << turn);
        TestWorld world;
        FiguresGame game = FiguresGame::FromAscii(world, board, {{0, 1, -1}, {0, turn, 0}}, 30, 50);
        game.Drop(0, 2, 4);
        EXPECT_EQ(game.Score(), 31);
        if (turn == 90) {
            EXPECT_EQ(game.GameOvers(), 0);
            EXPECT_EQ(game.Saved()->GetField().size(), 25u);
            continue;
        }
        EXPECT_EQ(game.GameOvers(), 1);
        EXPECT_TRUE(game.controller().IsGameOver());
        EXPECT_TRUE(game.Saved()->GetField().empty());
        EXPECT_EQ(game.Saved()->Score(), 31);
        // The board stays visible.
        EXPECT_EQ(game.Ascii(), Ascii(R"(
            1 . 1 1 1
            1 1 1 1 .
            1 1 . 1 1
            . 1 1 1 1
            . 1 1 . 1
        )"));

        game.Destroy();
        game::UserProgress::Current();  // the record stays cached, as between games
        // The finished game left an empty field in the save, so this start lays nine new bricks
        // and counts from 0. The best score stays 50, as 31 did not beat it.
        FiguresGame again = FiguresGame::Create(world, TestSetup({5, 5}));
        EXPECT_EQ(again.Score(), 0);
        EXPECT_EQ(again.TopScore(), 50);
        int filled = 0;
        for (int v : again.controller().FieldNumbers()) filled += v;
        EXPECT_EQ(filled, 9);
    }
}

// A start where no waiting figure fits, on a restored board or on a small one the starting
// bricks fill, ends the game at once instead of waiting for a move nobody can make.
TEST(FiguresGameOver, AStartWithNoRoomForAWaitingFigureEndsTheGameAtOnce) {
    const char* board = R"(
        1 . 1 1 1
        1 1 1 1 .
        1 1 . 1 1
        . 1 1 1 1
        . 1 1 . 1
    )";
    struct Case {
        Waiting waiting;
        int gameOvers;
    };
    // A -1 marks a used slot, which cannot keep the game going. The standing bar of the second
    // case fits on (0, 0) and (0, 1).
    const Case cases[] = {
        {{{1, 1, -1}, {0, 180, 0}}, 1},  // lying bars of two: no two free cells side by side
        {{{1, -1, 1}, {0, 0, 90}}, 0},   // a standing one fits in the left column
        {{{5, 0, 5}, {0, 0, 0}}, 0},     // squares never fit, a single brick does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "figures " << testing::PrintToString(c.waiting.figures));
        TestWorld world;
        FiguresGame game = FiguresGame::FromAscii(world, board, c.waiting, 30, 50);
        EXPECT_EQ(game.GameOvers(), c.gameOvers);
        EXPECT_EQ(game.controller().IsGameOver(), c.gameOvers == 1);
        EXPECT_EQ(game.Ascii(), Ascii(board));
        EXPECT_EQ(game.Score(), 30);
        EXPECT_EQ(game.Saved()->GetField().empty(), c.gameOvers == 1);
    }
    TestWorld world;
    // Nine starting bricks fill all of 3 x 3. Their full rows and columns stay, as the start
    // clears no lines, and with no free cell the result does not depend on which figures are
    // dealt.
    FiguresGame small = FiguresGame::Fresh(world, TestSetup({3, 3}));
    EXPECT_EQ(small.Ascii(), Ascii("1 1 1\n1 1 1\n1 1 1"));
    EXPECT_EQ(small.GameOvers(), 1);
}

TEST(FiguresSave, AReloadRestoresTheCellsTheWaitingFiguresWithTheirTurnsAndEmptyUsedSlots) {
    TestWorld world;
    const char* board = R"(
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . 1 1 . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        1 . . . . . . . . 1
    )";
    FiguresGame game = FiguresGame::FromAscii(world, board, {{Figures1010::kTee, 2, 3}, {90, 0, 270}}, 7);
    game.Drop(1, 0, 9);  // the bar of three lies along the top row
    const std::string after = game.Ascii();
    EXPECT_EQ(game.Score(), 10);
    game.Destroy();

    // No board is passed in, so cells, score and figures have to come from what the first game
    // saved: 7 points plus 3 for the bar. The used slot stays empty, since a new set comes only
    // when all three are used.
    FiguresGame again = FiguresGame::Create(world, TestSetup());
    EXPECT_EQ(again.Ascii(), after);
    EXPECT_EQ(again.Score(), 10);
    EXPECT_EQ(again.controller().Figures(), (std::vector<int>{Figures1010::kTee, -1, 3}));
    EXPECT_EQ(again.controller().FigureRotations(), (std::vector<float>{90, 0, 270}));
    EXPECT_EQ(again.slot(0).bricks.size(), 4u);
    EXPECT_EQ(again.slot(0).rect().localRotation(), 90);
    EXPECT_TRUE(again.slot(1).bricks.empty());
    EXPECT_EQ(again.slot(2).bricks.size(), 4u);
    EXPECT_EQ(again.slot(2).rect().localRotation(), 270);
}

// A figure list without one entry per slot (or naming no shape) fails before any brick is
// restored: the fresh start runs on an empty board.
TEST(FiguresSave, AStateWhoseFiguresDoNotMatchTheSlotsStartsFreshOnAnEmptyBoard) {
    // Ninety bricks with one gap in each row and column, so no line is full. If some were restored
    // before the figures were rejected, the brick count below would exceed the nine of a fresh
    // start.
    const game::Grid<int> full = [] {
        game::Grid<int> g(10, 10, 1);
        for (int x = 0; x < 10; ++x) g(x, x) = 0;
        return g;
    }();
    const std::string picture = testing_support::ToAscii(full);
    // Too few figures, too many, too few turns, and shape 11, one past the last index of the
    // table.
    const Waiting cases[] = {
        {{0, 0}, {0, 0}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0, 0, 0}, {0, 0}},
        {{0, 11, 0}, {0, 0, 0}},
    };
    for (const Waiting& w : cases) {
        SCOPED_TRACE(testing::Message()
                     << w.figures.size() << " figures, " << w.figureRotations.size() << " turns");
        TestWorld world;
        FiguresGame game = FiguresGame::FromAscii(world, picture, w, 12, 40);
        int filled = 0;
        for (int v : game.controller().FieldNumbers()) filled += v;
        EXPECT_EQ(filled, 9);
        EXPECT_EQ(BricksOnBoard(game), 9);
        EXPECT_EQ(game.Score(), 0);
        EXPECT_EQ(game.TopScore(), 40);
        EXPECT_EQ(game.controller().Figures().size(), 3u);
    }
}

// Turns beyond the slots are left over: one turn per slot, the board and score kept.
TEST(FiguresSave, AStateWithMoreTurnsThanSlotsRestoresOneTurnPerSlot) {
    TestWorld world;
    const char* board = R"(
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . 1 . . . . . . .
        1 1 1 . . . . . . 1
    )";
    // The fourth turn, 180, has no slot and is left out, whereas too few turns make the whole
    // state fail.
    FiguresGame game = FiguresGame::FromAscii(world, board, {{0, 2, 3}, {90, 0, 270, 180}}, 12, 40);
    EXPECT_EQ(game.Ascii(), testing_support::Ascii(board));
    EXPECT_EQ(game.Score(), 12);
    EXPECT_EQ(game.controller().Figures(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(game.controller().FigureRotations(), (std::vector<float>{90, 0, 270}));
    EXPECT_EQ(game.slot(2).rect().localRotation(), 270);
}

TEST(FiguresSave, AStateWithEverySlotUsedDealsANewSet) {
    TestWorld world;
    FiguresGame game = FiguresGame::FromAscii(world, kEmpty10, {{-1, -1, -1}, {0, 0, 0}});
    // With every slot used there is no figure to drop, and so no drop that could bring the next
    // set; the start has to deal it. The draw is not scripted, so only the presence of a shape and
    // its bricks is checked.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(game.controller().Figures()[static_cast<size_t>(i)], 0);
        EXPECT_FALSE(game.slot(i).bricks.empty());
    }
}

TEST(FiguresPlace, WithCoinProbabilityOneEveryPlacementPaysACoinAndShowsTheEffect) {
    TestWorld world;
    game::RegisterCoinVFX();
    // The last argument is the coin probability. At 1.0 each of the two drops must pay, so no
    // random numbers need scripting.
    FiguresGame game = FiguresGame::FromAscii(world, kEmpty10, {{0, 0, 0}, {0, 0, 0}}, 0, 0, 1.0);
    game.Drop(0, 0, 0);
    game.Drop(1, 5, 5);
    EXPECT_EQ(game::UserProgress::Current().Coins(), 2);
    std::vector<game::CoinVFX*> effects;
    for (auto& root : world.engine().roots()) root->GetComponentsInChildren(effects);
    ASSERT_EQ(effects.size(), 2u);
    // Each shows where its figure was let go (and rises from there as it fades).
    EXPECT_NEAR(effects[0]->rect().worldCenter().x, game.controller().CellScreenPosition({0, 0})->x, 1.f);
    // Only x is compared, because the rise changes y.
    EXPECT_NEAR(effects[1]->rect().worldCenter().x, game.controller().CellScreenPosition({5, 5})->x, 1.f);
    world.RunFor(game::kCoinVFXLifetime + 0.05f);
    // Emptied before the second search, so that the pointers found earlier, to effects whose
    // lifetime has passed, are not counted again.
    effects.clear();
    for (auto& root : world.engine().roots()) root->GetComponentsInChildren(effects);
    EXPECT_TRUE(effects.empty());
}

// A stored turn that is not a quarter turn is read as the nearest one.
TEST(FiguresSave, StoredTurnsSnapToQuarterTurns) {
    TestWorld world;
    // 44 lies below the halfway point of 45 and goes to 0; -90 is the same turn as 270; 630 is 360
    // + 270.
    FiguresGame game = FiguresGame::FromAscii(world, kEmpty10, {{2, 2, 2}, {44, -90, 630}});
    EXPECT_EQ(game.controller().FigureRotations(), (std::vector<float>{0, 270, 270}));
    EXPECT_EQ(game.slot(1).rect().localRotation(), 270);
}

TEST(FiguresPlace, TheScoreOfAPlacementStopsAtTheLargestInt) {
    TestWorld world;
    const int top = std::numeric_limits<int>::max();
    // A tee is worth 4 points, so top - 2 + 4 would not fit in an int. The sum has to stop at top
    // in both the live and the saved score.
    FiguresGame game =
        FiguresGame::FromAscii(world, kEmpty10, {{Figures1010::kTee, 0, 0}, {0, 0, 0}}, top - 2, top);
    game.Drop(0, 0, 0);
    EXPECT_EQ(game.Score(), top);
    EXPECT_EQ(game.Saved()->Score(), top);
}

// Shrunk until its bricks share a cell (as one let go while still growing): no placement.
TEST(FiguresPlace, AReleaseThatPutsTwoBricksOnOneCellIsRefused) {
    TestWorld world;
    FiguresGame game = FiguresGame::FromAscii(world, kEmpty10, {{3, 0, 0}, {0, 0, 0}});
    // Press, drag and release are separate steps here, unlike in Drop, so that the scale can be
    // set while the figure is held. The board is empty, so the refusal comes from the bar's own
    // bricks sharing a cell, not from an occupied one.
    game.Press(0);
    game.slot(0).rect().setLocalScale({0.02f, 0.02f});
    game.DragToScreen(*game.controller().CellScreenPosition({4, 4}));
    game.Release();
    EXPECT_EQ(game.Ascii(), testing_support::Ascii(kEmpty10));
    EXPECT_EQ(game.Score(), 0);
    // The slot still names the bar of four: a refused release does not use up the figure.
    EXPECT_EQ(game.controller().Figures()[0], 3);
}
