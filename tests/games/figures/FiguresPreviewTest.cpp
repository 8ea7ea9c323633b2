#include <gtest/gtest.h>

#include <vector>

#include "FiguresGame.hpp"
#include "games/figures/rules/Figures1010.hpp"

using namespace figures_testing;
using game::Cell;
using Preview = game::GameController1010::Preview;
using testing_support::TestWorld;

namespace {

// What the preview layer draws: the shown cells and their colours.
struct Drawn {
    int shown = 0;
    std::vector<engine::Color> colours;
};

Drawn DrawnPreview(const FiguresGame& game, const std::vector<Cell>& probe) {
    Drawn d;
    std::vector<engine::Image*> images;
    game.controller().previewTransform->GetComponentsInChildren(images);
    d.shown = static_cast<int>(images.size());
    for (Cell c : probe) {
        engine::Color colour{0, 0, 0, 0};
        const engine::Vec2 at = *game.controller().CellScreenPosition(c);
        for (engine::Image* image : images)
            if (image->rect().ContainsScreenPoint(at)) colour = image->color;
        d.colours.push_back(colour);
    }
    return d;
}

}  // namespace

// Held where it fits, the tee shows its four cells in its own colour and lights up the row
// and the column it would complete; held where it does not fit, nothing is shown. What the
// preview shows is what the release places.
TEST(FiguresPreview, AFittingFigureShowsItsCellsAndTheLinesItWouldComplete) {
    TestWorld world;
    FiguresGame game = FiguresGame::FromAscii(world, R"(
        . 1 . . . . . . . .
        . 1 . . . . . . . .
        . 1 . . . . . . . .
        . 1 . . . . . . . .
        . 1 . . . . . . . .
        . 1 . . . . . . . .
        . 1 . . . . . . . .
        . 1 . . . . . . . .
        . . . . . . . . . .
        . . . 1 1 1 1 1 1 1
    )",
                                              {{game::Figures1010::kTee, 0, 0}, {0, 0, 0}});
    game.Press(0);
    EXPECT_EQ(game.controller().ShownPreview(), Preview{});  // over the tray

    game.DragTo(0, 0, 0);
    const Preview fitting{{{0, 0}, {1, 0}, {2, 0}, {1, 1}}, {1}, {0}};
    EXPECT_EQ(game.controller().ShownPreview(), fitting);
    const engine::Color figure = game.slot(0).bricks.front()->sprite->color;
    const Drawn drawn = DrawnPreview(game, {{0, 0}, {1, 1}, {5, 0}, {1, 6}, {5, 5}});
    EXPECT_EQ(drawn.shown, 19);  // the bottom row and the second column, the tee inside them
    EXPECT_EQ(drawn.colours[0], (engine::Color{figure.r, figure.g, figure.b, 0.6f}));
    EXPECT_EQ(drawn.colours[1], (engine::Color{figure.r, figure.g, figure.b, 0.6f}));
    EXPECT_EQ(drawn.colours[2], (engine::Color{1, 1, 1, 0.45f}));
    EXPECT_EQ(drawn.colours[3], (engine::Color{1, 1, 1, 0.45f}));
    EXPECT_EQ(drawn.colours[4].a, 0.f);

    game.DragTo(0, 8, 4);  // over the right edge
    EXPECT_EQ(game.controller().ShownPreview(), Preview{});
    EXPECT_EQ(DrawnPreview(game, {}).shown, 0);
    game.DragTo(0, 0, 7);  // over the column's bricks
    EXPECT_EQ(game.controller().ShownPreview(), Preview{});

    game.DragTo(0, 4, 4);  // fits, completes nothing
    const Preview plain{{{4, 4}, {5, 4}, {6, 4}, {5, 5}}, {}, {}};
    EXPECT_EQ(game.controller().ShownPreview(), plain);
    EXPECT_EQ(DrawnPreview(game, {}).shown, 4);

    game.Release();
    EXPECT_EQ(game.controller().ShownPreview(), Preview{});
    EXPECT_EQ(DrawnPreview(game, {}).shown, 0);
    const std::vector<int> board = game.controller().FieldNumbers();
    for (Cell c : plain.cells) EXPECT_EQ(board[static_cast<size_t>(c.x * 10 + c.y)], 1) << c.x << "," << c.y;
    EXPECT_EQ(game.Score(), 4);
}
