#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "FiguresGame.hpp"
#include "engine/Time.hpp"
#include "games/figures/rules/Figures1010.hpp"
#include "games/figures/rules/Rules.hpp"
#include "support/AsciiBoard.hpp"

using namespace figures_testing;
using game::FigureController;
using testing_support::TestWorld;

namespace {

constexpr float kFrame = 1.f / 60.f;

const char* kEmpty = R"(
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

float LowestBrickY(const FigureController& slot) {
    float low = std::numeric_limits<float>::max();
    for (const auto& b : slot.bricks) low = std::min(low, b->rect().worldCenter().y);
    return low;
}

void Push(TestWorld& world, engine::PointerInput::Phase phase, engine::Vec2 at, float dt = kFrame) {
    world.engine().PushPointer({phase, at, 0});
    world.Step(1, dt);
}

}  // namespace

// A press grows the slot from its tray scale to full size within 0.1 s and holds the lowest
// brick, as turned, verticalOffset above the finger, the slot's centre over it.
TEST(FigureSlot, APressGrowsTheFigureAndHoldsItsTurnedLowestBrickAboveTheFinger) {
    struct Case {
        int shape;
        float turn;
    };
    for (const Case c : {Case{game::Figures1010::kTee, 0}, Case{2, 90}, Case{6, 270}, Case{4, 180}}) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " turned " << c.turn);
        TestWorld world;
        FiguresGame game = FiguresGame::FromAscii(world, kEmpty, {{c.shape, 0, 0}, {c.turn, 0, 0}});
        FigureController& slot = game.slot(0);
        ASSERT_EQ(slot.rect().localScale(), (engine::Vec2{0.5f, 0.5f}));
        const engine::Vec2 finger = slot.rect().worldCenter() + engine::Vec2{10, -20};

        Push(world, engine::PointerInput::Phase::Down, finger);
        world.Step(2);  // 0.05 s: half way
        EXPECT_NEAR(slot.rect().localScale().x, 0.75f, 1e-4f);
        world.Step(3);  // 0.1 s
        EXPECT_EQ(slot.rect().localScale(), (engine::Vec2{1, 1}));
        EXPECT_FALSE(slot.IsGliding());
        EXPECT_NEAR(LowestBrickY(slot), finger.y + slot.verticalOffset, 1e-3f);
        EXPECT_NEAR(slot.rect().worldTransform().Apply({0, 0}).x, finger.x, 1e-3f);

        // A drag moves it at once, with the same lift.
        const engine::Vec2 later = finger + engine::Vec2{-60, 150};
        Push(world, engine::PointerInput::Phase::Move, later);
        EXPECT_NEAR(LowestBrickY(slot), later.y + slot.verticalOffset, 1e-3f);
        EXPECT_NEAR(slot.rect().worldTransform().Apply({0, 0}).x, later.x, 1e-3f);
    }
}

TEST(FigureSlot, AFrameLongerThanTheGlideCompletesItAtOnce) {
    TestWorld world;
    FiguresGame game = FiguresGame::FromAscii(world, kEmpty, {{0, 0, 0}, {0, 0, 0}});
    FigureController& slot = game.slot(1);
    const engine::Vec2 at = slot.rect().worldCenter();
    Push(world, engine::PointerInput::Phase::Down, at, 0.25f);
    EXPECT_EQ(slot.rect().localScale(), (engine::Vec2{1, 1}));
    EXPECT_EQ(slot.rect().anchoredPosition(), slot.ScreenPointToAnchoredPosition(at));
    EXPECT_FALSE(slot.IsGliding());
}

// Released over the tray the figure is refused and glides back within 0.1 s; after an
// accepted placement the slot is empty and at rest at once; a used slot raises nothing.
TEST(FigureSlot, ReleaseOffersTheFigureOnceThenTheSlotRestsAgain) {
    TestWorld world;
    FiguresGame game = FiguresGame::FromAscii(world, kEmpty, {{5, -1, 0}, {0, 0, 0}});
    FigureController& slot = game.slot(0);

    game.Press(0);
    game.Release();  // still over the tray: refused
    EXPECT_EQ(game.PointerUps(0), 1);
    EXPECT_EQ(slot.bricks.size(), 4u);
    EXPECT_TRUE(slot.IsGliding());
    world.Step(6);
    EXPECT_EQ(slot.rect().anchoredPosition(), slot.CachedPosition());
    EXPECT_EQ(slot.rect().localScale(), slot.CachedScale());

    game.Drop(0, 3, 3);
    EXPECT_EQ(game.PointerUps(0), 2);
    EXPECT_TRUE(slot.bricks.empty());
    EXPECT_EQ(slot.rect().anchoredPosition(), slot.CachedPosition());
    EXPECT_EQ(slot.rect().localScale(), slot.CachedScale());
    EXPECT_FALSE(slot.IsHeld());

    game.Press(1);  // the used slot still follows the finger
    game.DragToScreen(game.controller().CellScreenPosition({5, 5}).value());
    game.Release();
    EXPECT_EQ(game.PointerUps(1), 0);
    world.Step(7);
    EXPECT_EQ(game.slot(1).rect().anchoredPosition(), game.slot(1).CachedPosition());
}

// The game's fit test reads the same turned offsets the release uses: a figure turned a
// quarter fits exactly where dropping it lands it.
TEST(FigureSlot, TheFitTestAndTheReleaseAgreeForEveryTurn) {
    for (const float turn : {0.f, 90.f, 180.f, 270.f}) {
        SCOPED_TRACE(testing::Message() << "turned " << turn);
        TestWorld world;
        FiguresGame game = FiguresGame::FromAscii(world, kEmpty, {{6, 0, 0}, {turn, 0, 0}});
        const game::Cell size = game.controller().FigureSize(game.slot(0));
        EXPECT_EQ(size.x * size.y, 6);
        EXPECT_TRUE(game.controller().IsCanPlaceFigure(10 - size.x, 10 - size.y, game.slot(0)));
        EXPECT_FALSE(game.controller().IsCanPlaceFigure(11 - size.x, 10 - size.y, game.slot(0)));
        game.Drop(0, 10 - size.x, 10 - size.y);
        EXPECT_EQ(game.Score(), 4);
    }
}

// Held over the board, every shape in every turn covers exactly the rules' cells, brick by
// brick in the rules' order, on a board whose bricks tell the turns apart.
TEST(FigureSlot, TheBricksHeldOverTheBoardCoverTheRulesCellsOfTheTurnedFigure) {
    const char* board = R"(
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . 1 . . . .
        . . . . . . . . . .
        . . . . 1 . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . . . . . .
    )";
    const game::Grid<int> cells = testing_support::FromAscii(board);
    for (int shape = 0; shape < static_cast<int>(game::Figures1010::Figures.size()); ++shape)
        for (const float turn : {0.f, 90.f, 180.f, 270.f}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " turned " << turn);
            TestWorld world;
            FiguresGame game = FiguresGame::FromAscii(world, board, {{shape, 0, 0}, {turn, 0, 0}});
            const game::rules::figures::Figure figure{shape, turn};
            for (const game::Cell at : {game::Cell{3, 3}, game::Cell{4, 4}, game::Cell{6, 1}}) {
                game.Press(0);
                game.DragTo(0, at.x, at.y);
                const auto under = game.controller().CellsUnder(game.slot(0));
                const bool fits = game::rules::figures::Fits(cells, figure, at);
                EXPECT_EQ(game.controller().IsCanPlaceFigure(at.x, at.y, game.slot(0)), fits);
                ASSERT_EQ(under.has_value(), fits) << at.x << "," << at.y;
                if (under) {
                    EXPECT_EQ(*under, game::rules::figures::CellsAt(figure, at));
                }
                game.slot(0).ReturnToTray();
                world.Step(12);
            }
            EXPECT_EQ(game.controller().FigureSize(game.slot(0)), game::rules::figures::Size(figure));
        }
}

// The selector freezes game time while a game is locked, minimized or paused: then no figure
// can be picked up, so none can be placed.
TEST(FigureSlot, AFrozenGameGivesNoFigureAway) {
    TestWorld world;
    FiguresGame game = FiguresGame::FromAscii(world, kEmpty, {{0, 0, 0}, {0, 0, 0}});
    engine::Time::setTimeScale(0);
    game.Press(0);
    game.DragTo(0, 4, 4);
    game.Release();
    EXPECT_EQ(game.PointerUps(0), 0);
    EXPECT_EQ(game.Score(), 0);
    EXPECT_EQ(game.slot(0).rect().anchoredPosition(), game.slot(0).CachedPosition());
    engine::Time::setTimeScale(1);
    game.Drop(0, 4, 4);
    EXPECT_EQ(game.Score(), 1);
}

// The latest target wins: a press while the figure still glides back ends at full scale even
// when both glides end in one long frame, and a drag during the lift is not undone by it.
TEST(FigureSlot, ALaterGlideOrADragTakesOverFromAnEarlierGlide) {
    TestWorld world;
    FiguresGame game = FiguresGame::FromAscii(world, kEmpty, {{5, 0, 0}, {0, 0, 0}});
    FigureController& slot = game.slot(0);
    const engine::Vec2 at = slot.rect().worldCenter();
    Push(world, engine::PointerInput::Phase::Down, at);
    world.Step(6);
    Push(world, engine::PointerInput::Phase::Up, at);  // refused over the tray: glides back
    ASSERT_TRUE(slot.IsGliding());
    const engine::Vec2 again = slot.rect().worldCenter();  // caught on its way back
    Push(world, engine::PointerInput::Phase::Down, again, 0.25f);
    EXPECT_EQ(slot.rect().localScale(), (engine::Vec2{1, 1}));
    EXPECT_EQ(slot.rect().anchoredPosition(), slot.ScreenPointToAnchoredPosition(again));
    EXPECT_FALSE(slot.IsGliding());
    Push(world, engine::PointerInput::Phase::Up, again);

    world.RunFor(0.2f);
    Push(world, engine::PointerInput::Phase::Down, at);
    const engine::Vec2 finger = at + engine::Vec2{0, 200};
    Push(world, engine::PointerInput::Phase::Move, finger);
    world.Step(6);
    EXPECT_EQ(slot.rect().anchoredPosition(), slot.ScreenPointToAnchoredPosition(finger));
    EXPECT_EQ(slot.rect().localScale(), (engine::Vec2{1, 1}));
}
