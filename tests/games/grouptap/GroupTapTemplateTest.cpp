#include <gtest/gtest.h>

#include "GroupTapGame.hpp"
#include "engine/Animator.hpp"
#include "engine/UI.hpp"
#include "ui/ThemeController.hpp"

using namespace grouptap_testing;
using game::Cell;
using testing_support::TestWorld;

// The carousel's board: 5 x 5 on the 540 x 960 portrait screen, with room above it for the
// title and counters and below it for the buttons; every brick is tappable where it is drawn.
TEST(GroupTapTemplate, BoardFitsThePortraitScreenAndEveryBrickTakesItsTap) {
    TestWorld world;
    GroupTapGame game = GroupTapGame::Fresh(world, game::GroupTapSetup{});
    const game::GameController_Get11& controller = game.controller();
    ASSERT_EQ(game.Numbers().size(), (Cell{5, 5}));

    const auto corners = controller.fieldTransform->rect().worldCorners();  // bl, tl, tr, br
    EXPECT_GE(corners[0].x, 0);
    EXPECT_LE(corners[2].x, 540);
    EXPECT_GE(corners[0].y, 200);
    EXPECT_LE(corners[2].y, 960 - 200);

    for (Cell c : game.Numbers().cells()) {
        const engine::Object& brick = controller.BrickAt(c)->object();
        const engine::Vec2 centre = brick.rect().worldCenter();
        EXPECT_TRUE(controller.fieldTransform->rect().ContainsScreenPoint(centre));
        EXPECT_EQ(world.engine().RaycastAt(centre), &brick);
    }
}

TEST(GroupTapTemplate, BoardFollowsTheThemeAndShrinksWithItsBricks) {
    TestWorld world;
    GroupTapGame game = GroupTapGame::Fresh(world, game::GroupTapSetup{});
    engine::Object* board = game.controller().fieldTransform->parent();
    ASSERT_NE(board, nullptr);
    const auto* frame = board->GetComponent<engine::Image>();
    ASSERT_NE(frame, nullptr);

    game::ThemeController& themes = game::ThemeController::Instance();
    const auto all = themes.GetThemes();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(frame->color, themes.CurrentTheme()->fieldColor);
    themes.SetCurrentTheme(all[1]);
    EXPECT_EQ(frame->color, all[1]->fieldColor);

    // The selector's "Small" trigger scales the board, bricks included.
    const engine::Object& brick = game.controller().BrickAt({0, 0})->object();
    const float before = brick.rect().worldCorners()[2].x - brick.rect().worldCorners()[1].x;
    game.controller().fieldAnimator->SetTrigger("Small");
    world.RunFor(0.5f);
    const float after = brick.rect().worldCorners()[2].x - brick.rect().worldCorners()[1].x;
    EXPECT_NEAR(after / before, 0.6f, 0.01f);
}
