#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "shell/AdService.hpp"
#include "shell/BaseGameController.hpp"
#include "support/AsciiBoard.hpp"
#include "support/TestWorld.hpp"

using engine::Vec2;
using game::Cell;

namespace {

// Opens the protected frame operations to the tests.
class TestController : public game::BaseGameController {
  public:
    using BaseGameController::field;
    using BaseGameController::GetAdjacentCoords;
    using BaseGameController::GetBrickPosition;
    using BaseGameController::GetCellPosition;
    using BaseGameController::OnGameOver;
};

// A brick template whose pivot is all the board reads; building it would be a fault.
engine::TemplateRef<game::NumberedBrick> PivotOnlyTemplate(Vec2 pivot) {
    engine::RectLayout layout = engine::RectLayout::Sized({10, 10});
    layout.pivot = pivot;
    return engine::MakeTemplate<game::NumberedBrick>("Brick", layout, [](engine::Object&) {
        ADD_FAILURE() << "the position formula built a brick";
        return static_cast<game::NumberedBrick*>(nullptr);
    });
}

class BoardFrame : public ::testing::Test {
  protected:
    testing_support::TestWorld world;

    TestController* MakeController(Cell size, Vec2 boardSize = {400, 300}, Vec2 pivot = {0.5f, 0.5f}) {
        engine::Object* board = engine::CreateObject("Field");
        board->rect().Apply(engine::RectLayout::Sized(boardSize));
        auto* c = engine::CreateObject("Game")->AddComponent<TestController>();
        c->bricksCount = size;
        c->fieldTransform = board;
        c->brickPrefab = PivotOnlyTemplate(pivot);
        c->field = game::Grid<engine::Ref<game::NumberedBrick>>(size);
        return c;
    }
};

struct NeighbourCase {
    Cell size;
    Cell cell;
    std::vector<Cell> expected;
};

}  // namespace

TEST_F(BoardFrame, NeighboursComeUpDownLeftRightAndStayOnTheGrid) {
    const NeighbourCase cases[] = {
        {{5, 5}, {0, 0}, {{0, 1}, {1, 0}}},
        {{5, 5}, {2, 2}, {{2, 3}, {2, 1}, {1, 2}, {3, 2}}},
        {{5, 5}, {4, 4}, {{4, 3}, {3, 4}}},
        {{5, 5}, {0, 4}, {{0, 3}, {1, 4}}},
        {{1, 1}, {0, 0}, {}},
        // Not square: columns bound x, rows bound y.
        {{3, 5}, {2, 4}, {{2, 3}, {1, 4}}},
        {{3, 5}, {0, 3}, {{0, 4}, {0, 2}, {1, 3}}},
        {{5, 2}, {3, 1}, {{3, 0}, {2, 1}, {4, 1}}},
    };
    for (const auto& tc : cases) {
        TestController* c = MakeController(tc.size);
        EXPECT_EQ(c->GetAdjacentCoords(tc.cell), tc.expected)
            << "grid " << tc.size.x << "x" << tc.size.y << " cell (" << tc.cell.x << ", " << tc.cell.y << ")";
        engine::Destroy(&c->object());
    }
}

TEST_F(BoardFrame, NeighboursFollowTheAllocatedGrid) {
    // The bounds come from the grid itself, so a controller that allocated a taller grid
    // than its configured size gets the grid's neighbours.
    TestController* c = MakeController({2, 2});
    c->field = game::Grid<engine::Ref<game::NumberedBrick>>(2, 4);
    EXPECT_EQ(c->GetAdjacentCoords({0, 2}), (std::vector<Cell>{{0, 3}, {0, 1}, {1, 2}}));
}

TEST_F(BoardFrame, PositionIsTheCellScaledByBoardSizeAndShiftedByTheBrickPivot) {
    struct Case {
        Vec2 pivot;
        Vec2 cell;
        Vec2 expected;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, {0, 0}, {50, 50}},
        {{0.5f, 0.5f}, {3, 2}, {350, 250}},
        {{0, 0}, {3, 2}, {300, 200}},
        {{0, 0}, {0, 0}, {0, 0}},
        {{1, 1}, {3, 2}, {400, 300}},
        {{0.5f, 0.5f}, {1.5f, 0.5f}, {200, 100}},  // between cells, as moves use
        {{0.5f, 0.5f}, {1, 3}, {150, 350}},        // above the board, where falling bricks enter
    };
    for (const auto& tc : cases) {
        TestController* c = MakeController({4, 3}, {400, 300}, tc.pivot);
        const Vec2 p = c->GetBrickPosition(tc.cell);
        EXPECT_FLOAT_EQ(p.x, tc.expected.x)
            << "pivot " << tc.pivot.x << " cell " << tc.cell.x << "," << tc.cell.y;
        EXPECT_FLOAT_EQ(p.y, tc.expected.y)
            << "pivot " << tc.pivot.x << " cell " << tc.cell.x << "," << tc.cell.y;
        engine::Destroy(&c->object());
    }
}

TEST_F(BoardFrame, PositionFollowsTheBoardsCurrentSize) {
    TestController* c = MakeController({4, 3});
    c->fieldTransform->rect().setSizeDelta({800, 600});
    EXPECT_EQ(c->GetCellPosition({3, 2}), (Vec2{700, 500}));
    // A board stretched over its parent: the size comes from the layout, not sizeDelta.
    engine::Object* parent = engine::CreateObject("Holder");
    parent->rect().Apply(engine::RectLayout::Sized({200, 90}));
    c->fieldTransform->SetParent(parent);
    c->fieldTransform->rect().Apply(engine::RectLayout::Stretch());
    EXPECT_EQ(c->GetCellPosition({0, 0}), (Vec2{25, 15}));
}

// ---------------------------------------------------------------- game over

namespace {

std::vector<std::string> sequence;

class FakeAds : public engine::Component, public game::AdService {
  public:
    void ShowInterstitial() override { sequence.push_back("interstitial"); }
};

}  // namespace

TEST_F(BoardFrame, GameOverLogsRaisesOnceAndSkipsTheAdWithoutServices) {
    sequence.clear();
    TestController* c = MakeController({5, 5});
    c->GameOver.Add([] { sequence.push_back("GameOver"); });
    world.Log();
    c->OnGameOver();
    EXPECT_EQ(sequence, (std::vector<std::string>{"GameOver"}));
    EXPECT_EQ(world.Log(), (std::vector<std::string>{"게임오버"}));

    // A service object without an advertising controller: still no ad, no fault.
    engine::CreateObject("serviceManager");
    sequence.clear();
    c->OnGameOver();
    EXPECT_EQ(sequence, (std::vector<std::string>{"GameOver"}));
}

TEST_F(BoardFrame, GameOverAsksTheServiceObjectForAnInterstitialAfterTheEvent) {
    sequence.clear();
    engine::Object* services = engine::CreateObject("serviceManager");
    services->AddComponent<engine::Image>();  // another component first: the search goes on
    services->AddComponent<FakeAds>();
    TestController* c = MakeController({5, 5});
    c->GameOver.Add([] { sequence.push_back("GameOver"); });
    c->OnGameOver();
    EXPECT_EQ(sequence, (std::vector<std::string>{"GameOver", "interstitial"}));

    // A listener that ends the game's object does not stop the request.
    sequence.clear();
    c->GameOver.Add([c] { engine::Destroy(&c->object()); });
    c->OnGameOver();
    EXPECT_EQ(sequence, (std::vector<std::string>{"GameOver", "interstitial"}));
}
