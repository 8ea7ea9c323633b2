// The hexagonal board in play: its cell positions, its moves and warnings, its tap areas. Its
// neighbours and merges are the rules' (PathRulesTest).
#include <gtest/gtest.h>

#include <vector>

#include "PathGame.hpp"
#include "engine/Animator.hpp"
#include "engine/Engine.hpp"
#include "support/AsciiBoard.hpp"

namespace path_test {
namespace {

using game::Cell;

PathGame::Options HexOptions() {
    PathGame::Options options;
    options.hexagonal = true;
    options.nextBricksCount = 0;
    return options;
}

}  // namespace

TEST(HexBoard, OddColumnsSitHalfACellHigherOnABoardOfHPlusAHalfRows) {
    // 500 x 650 for 5 x 6 cells: 100 x 100 each, centre pivot.
    PathGame::Options options = HexOptions();
    options.cellSize = {100, 100};
    PathGame game = PathGame::FromAscii(R"(
        . . . . .
        . . . . .
        . . . . .
        . . . . .
        . . . . .
        . 2 . . .
    )",
                                        options);
    const engine::Vec2 board = game.controller().fieldTransform->rect().size();
    EXPECT_EQ(board, (engine::Vec2{500, 650}));
    struct Case {
        Cell cell;
        engine::Vec2 position;
    };
    const Case cases[] = {
        {{0, 0}, {50, 50}}, {{1, 0}, {150, 100}}, {{4, 5}, {450, 550}}, {{3, 5}, {350, 600}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.cell));
        EXPECT_EQ(game.controller().EmptyBrickAt(c.cell)->rect().anchoredPosition(), c.position);
    }
    EXPECT_EQ(game.controller().BrickAt({1, 0})->rect().anchoredPosition(), (engine::Vec2{150, 100}));
}

TEST(HexBoard, MovesTakeTheHexagonalShortestPath) {
    // From (1, 1) to (2, 2) is one diagonal step on hexagons, two steps on squares.
    for (bool hexagonal : {true, false}) {
        SCOPED_TRACE(hexagonal ? "hexagonal" : "square");
        PathGame::Options options = HexOptions();
        options.hexagonal = hexagonal;
        options.moveDuration = 0.1f;
        PathGame game = PathGame::FromAscii(R"(
            . . .
            . 2 .
            . . .
        )",
                                            options);
        const auto brick = game.controller().BrickAt({1, 1});
        game.Tap(1, 1);
        game.Tap(2, 2);
        const engine::Vec2 end = game.controller().EmptyBrickAt({2, 2})->rect().anchoredPosition();
        float t = 1.f / 60.f;
        while (t < 1.f && !(brick->rect().anchoredPosition() == end)) {
            game.Step(1, 0.005f);
            t += 0.005f;
        }
        EXPECT_NEAR(t, hexagonal ? 0.2f : 0.3f, 0.011f);
    }
}

TEST(HexBoard, TapOnAnUnreachableCellPlaysTheWarningOnce) {
    PathGame::Options options = HexOptions();
    options.noPathWarning = true;
    // (1, 1) in an odd column touches (1, 2), (1, 0), (0, 1), (2, 1), (0, 2), (2, 2).
    PathGame game = PathGame::FromAscii(R"(
        2 4 2
        4 . 4
        8 2 16
    )",
                                        options);
    engine::Object* warningObject = game.controller().object().FindChild("NoPathWarning");
    ASSERT_NE(warningObject, nullptr);
    auto* warning = warningObject->GetComponent<engine::Animator>();
    int plays = 0;
    std::string last = warning->currentState();
    auto watch = [&] {
        if (warning->currentState() == "Play" && last != "Play") ++plays;
        last = warning->currentState();
    };
    game.Tap(0, 0);
    watch();
    game.Tap(1, 1);
    watch();
    EXPECT_EQ(game.noPaths, 1);
    for (int i = 0; i < 120; ++i) {
        game.Step();
        watch();
    }
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(warning->currentState(), "Hidden");
    EXPECT_EQ(warningObject->alpha(), 0.f);
}

}  // namespace path_test

namespace path_test {

// Each cell answers taps on its hexagon: its side tips reach past its column, and there the
// tap is its own, not the neighbouring column's; just outside a slanted side it is the
// neighbour's. Cells of 100 x 100: the hexagon is 125 wide, 94 high.
TEST(HexBoard, EachCellsTapAreaIsItsHexagon) {
    PathGame::Options options = HexOptions();
    options.cellSize = {100, 100};
    PathGame game = PathGame::FromAscii(R"(
        . . . . .
        . . . . .
        . . 2 . .
        . . . . .
        . . . . .
        . . . . .
    )",
                                        options);
    const engine::Vec2 centre = *game.controller().CellScreenCenter({2, 3});
    auto cellAt = [&](engine::Vec2 p) -> std::optional<Cell> {
        const engine::Object* hit = game.world().engine().RaycastAt(p);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 6; ++y) {
                const auto brick = game.controller().BrickAt({x, y});
                const auto empty = game.controller().EmptyBrickAt({x, y});
                if (hit && ((brick && &brick->object() == hit) || (empty && &empty->object() == hit)))
                    return Cell{x, y};
            }
        return std::nullopt;
    };
    struct Case {
        const char* where;
        engine::Vec2 offset;  // from the centre of cell (2, 3)
        Cell cell;
    } cases[] = {
        {"centre", {0, 0}, {2, 3}},
        {"right tip, over column 3", {55, 10}, {2, 3}},
        {"left tip, over column 1", {-55, -10}, {2, 3}},
        {"past the upper right side", {45, 45}, {3, 3}},
        {"past the lower left side", {-45, -45}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(cellAt(centre + c.offset), c.cell);
    }
    // The brick's own tip selects it.
    game.world().Tap(centre + engine::Vec2{55, 10});
    EXPECT_EQ(game.controller().SelectedCell(), (Cell{2, 3}));
}

}  // namespace path_test
