#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FiguresGame.hpp"
#include "engine/Time.hpp"
#include "games/figures/FigureKeyboard.hpp"
#include "ui/Closable.hpp"

using namespace figures_testing;
using engine::Key;
using game::Cell;
using game::Closable;
using game::FigureKeyboard;
using testing_support::TestWorld;

namespace {

constexpr float kGlide = game::FigureController::kGlideDuration;

FigureKeyboard& Keyboard(const FiguresGame& game) {
    return *game.controller().GetComponent<FigureKeyboard>();
}

// A cell where the slot's figure fits, as far from the middle start as the board allows.
Cell FarthestFit(const FiguresGame& game, int slot, Cell from) {
    Cell best = from;
    int distance = -1;
    for (Cell c : game::Grid<int>(game.controller().BoardSize()).cells())
        if (game.controller().IsCanPlaceFigure(c.x, c.y, game.slot(slot))) {
            const int d = std::abs(c.x - from.x) + std::abs(c.y - from.y);
            if (d > distance) best = c, distance = d;
        }
    return best;
}

}  // namespace

// The keyboard drives the slots' own pointer handlers: a turn played by keys stores exactly
// what the same turn played by the pointer stores.
TEST(FiguresKeyboard, ATurnByKeysStoresWhatTheSameTurnByPointerStores) {
    for (std::uint64_t seed : {3u, 11u, 19u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Cell target;
        std::string byPointer;
        int pointerScore = 0;
        {
            TestWorld world(seed);
            FiguresGame game = FiguresGame::Fresh(world);
            const Cell size = game.controller().FigureSize(game.slot(0));
            target = FarthestFit(game, 0, {(10 - size.x) / 2, (10 - size.y) / 2});
            game.Drop(0, target.x, target.y);
            world.RunFor(0.3f);
            byPointer = game.SavedText();
            pointerScore = game.Score();
        }
        TestWorld world(seed);
        FiguresGame game = FiguresGame::Fresh(world);
        world.PressKey(Key::Num1);
        FigureKeyboard& keys = Keyboard(game);
        ASSERT_EQ(keys.HeldSlot(), &game.slot(0));
        EXPECT_EQ(Closable::Top(), keys.holdClosable.get());
        const Cell start = keys.HeldCell();
        // Arrows come in while the figure still grows; they take effect once it is held.
        for (int i = start.x; i < target.x; ++i) world.PressKey(Key::Right);
        for (int i = start.x; i > target.x; --i) world.PressKey(Key::Left);
        for (int i = start.y; i < target.y; ++i) world.PressKey(Key::Up);
        for (int i = start.y; i > target.y; --i) world.PressKey(Key::Down);
        EXPECT_EQ(keys.HeldCell(), target);
        world.PressKey(Key::Enter);
        world.RunFor(0.3f);
        EXPECT_EQ(game.SavedText(), byPointer);
        EXPECT_EQ(game.Score(), pointerScore);
        EXPECT_GT(game.Score(), 0);
        EXPECT_EQ(keys.HeldSlot(), nullptr);
        EXPECT_EQ(Closable::Top(), nullptr);
    }
}

// Escape (the closable of the held figure) sends it back to the tray without placing it;
// picking another slot sends the first back; a frozen game takes no keys.
TEST(FiguresKeyboard, EscapeAndAnotherSlotSendTheHeldFigureBack) {
    TestWorld world;
    FiguresGame game = FiguresGame::FromAscii(world, R"(
        . . . . .
        . . . . .
        . . . . .
        . . . . .
        . . . . .
    )",
                                              {{0, 5, 10}, {0, 0, 0}});
    const std::string saved = game.SavedText();
    FigureKeyboard& keys = Keyboard(game);

    world.PressKey(Key::Num2);
    EXPECT_TRUE(game.slot(1).IsHeld());
    ASSERT_NE(Closable::Top(), nullptr);
    EXPECT_EQ(Closable::Top()->layer, Closable::Layer::HeldFigure);
    world.RunFor(kGlide);
    EXPECT_EQ(game.controller().ShownPreview().cells.size(), 4u);  // the square over the middle

    world.PressKey(Key::Num3);
    EXPECT_FALSE(game.slot(1).IsHeld());
    EXPECT_EQ(keys.HeldSlot(), &game.slot(2));
    world.RunFor(kGlide + 0.02f);
    EXPECT_EQ(game.slot(1).rect().anchoredPosition(), game.slot(1).CachedPosition());

    EXPECT_TRUE(Closable::CloseTop());
    EXPECT_EQ(keys.HeldSlot(), nullptr);
    EXPECT_EQ(Closable::Top(), nullptr);
    world.RunFor(kGlide + 0.02f);
    EXPECT_EQ(game.slot(2).rect().anchoredPosition(), game.slot(2).CachedPosition());
    EXPECT_EQ(game.slot(2).rect().localScale(), game.slot(2).CachedScale());
    EXPECT_TRUE(game.controller().ShownPreview().cells.empty());
    world.PressKey(Key::Enter);  // nothing held: nothing placed
    EXPECT_EQ(game.Score(), 0);
    EXPECT_EQ(game.SavedText(), saved);

    engine::Time::setTimeScale(0);
    world.PressKey(Key::Num1);
    EXPECT_EQ(keys.HeldSlot(), nullptr);
    EXPECT_FALSE(game.slot(0).IsHeld());
}

// The pointer wins: pressing the held figure takes it over, pressing another sends the
// keyboard's back to the tray.
TEST(FiguresKeyboard, ThePointerTakesOverFromTheKeyboard) {
    TestWorld world;
    FiguresGame game = FiguresGame::FromAscii(world, R"(
        . . . . .
        . . . . .
        . . . . .
        . . . . .
        . . . . .
    )",
                                              {{0, 0, 0}, {0, 0, 0}});
    FigureKeyboard& keys = Keyboard(game);

    world.PressKey(Key::Num1);
    game.Press(1);
    world.Step();
    EXPECT_EQ(keys.HeldSlot(), nullptr);
    EXPECT_FALSE(game.slot(0).IsHeld());
    game.Release();  // slot 2 over the tray: refused

    world.PressKey(Key::Num1);
    world.RunFor(kGlide + 0.02f);
    game.Press(0);
    game.DragTo(0, 4, 4);
    world.Step(3);  // the keyboard no longer pulls it back to the middle
    EXPECT_EQ(keys.HeldSlot(), nullptr);
    EXPECT_EQ(Closable::Top(), nullptr);
    game.Release();
    EXPECT_EQ(game.controller().FieldNumbers()[4 * 5 + 4], 1);
}

// The window loop sleeps once nothing moves or waits: keys pressed while the figure is still
// being lifted must keep frames coming until they are carried out.
TEST(FiguresKeyboard, KeysDuringTheLiftAreCarriedOutBeforeTheLoopSleeps) {
    TestWorld world;
    FiguresGame game = FiguresGame::FromAscii(world, R"(
        . . . . .
        . . . . .
        . . . . .
        . . . . .
        . . . . .
    )",
                                              {{0, 0, 0}, {0, 0, 0}});
    world.PressKey(Key::Num1);
    world.PressKey(Key::Right);
    world.PressKey(Key::Enter);
    ASSERT_TRUE(game.slot(0).IsGliding());
    EXPECT_TRUE(world.RunUntilIdle(2.f));
    EXPECT_EQ(game.controller().FieldNumbers()[3 * 5 + 2], 1);  // one right of the middle
    EXPECT_EQ(game.Score(), 1);
}
