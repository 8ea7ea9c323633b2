#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GroupTapGame.hpp"
#include "GroupTapTurnCases.hpp"
#include "engine/Audio.hpp"
#include "engine/Engine.hpp"
#include "engine/Resources.hpp"
#include "records/UserProgress.hpp"
#include "sdk/Vibration.hpp"
#include "support/AsciiBoard.hpp"
#include "ui/CoinVFX.hpp"

using namespace grouptap_testing;
using game::Cell;
using game::NumberedBrick;
using testing_support::Ascii;
using testing_support::FromAscii;
using testing_support::TestWorld;
using testing_support::ToSavedBoard;

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr float kCell = 100;  // the test boards have cells of 100 x 100

std::vector<engine::Ref<NumberedBrick>> AllBricks(const GroupTapGame& game) {
    std::vector<engine::Ref<NumberedBrick>> bricks;
    const game::Grid<int> numbers = game.Numbers();
    for (Cell c : numbers.cells()) bricks.emplace_back(game.controller().BrickAt(c));
    return bricks;
}

int CountLines(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}

// The cell position the controller would give, from the test board's geometry.
engine::Vec2 CellCentre(Cell c) { return {(c.x + 0.5f) * kCell, (c.y + 0.5f) * kCell}; }

}  // namespace

TEST(GroupTapStart, FreshBoardIsFullOfOnesTwosAndThrees) {
    std::set<int> seen;
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        TestWorld world(seed);
        GroupTapGame game = GroupTapGame::Fresh(world);
        for (int n : game.Numbers()) {
            EXPECT_GE(n, 1);
            EXPECT_LE(n, 3);
            seen.insert(n);
        }
        EXPECT_EQ(game.Score(), 0);
        EXPECT_FALSE(game.controller().IsAnimating());
        EXPECT_EQ(game::UserProgress::Current().CurrentGameId(), std::optional<std::string>(kGameId));
        // Every brick stands in its own cell.
        for (Cell c : game.Numbers().cells()) {
            const engine::Vec2 p = game.controller().BrickAt(c)->rect().anchoredPosition();
            EXPECT_EQ(p, CellCentre(c));
        }
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST(GroupTapStart, RestoresAFittingSavedBoardAndStartsFreshOtherwise) {
    struct Case {
        const char* name;
        std::string field;  // the saved "field" of a 2 x 2 game
        bool restored;
    };
    const Case cases[] = {
        {"fits", "[1,4,0,3]", true},  // (0,0)=1 (0,1)=4 (1,0)=empty (1,1)=3
        {"one entry too many", "[1,4,2,3,1]", false},
        {"no board", "[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        world.prefs().SetString(kGameId, R"({"score":14,"topScore":20,"field":)" + c.field + "}");
        GroupTapGame game = GroupTapGame::Create(world, TestSetup({2, 2}));
        if (c.restored) {
            EXPECT_EQ(game.Ascii(), Ascii(R"(
                4 3
                1 .
            )"));
            EXPECT_EQ(game.Score(), 14);
        } else {
            for (int n : game.Numbers()) EXPECT_TRUE(n >= 1 && n <= 3) << n;
            EXPECT_EQ(game.Score(), 0);
        }
        EXPECT_EQ(game.TopScore(), 20);
    }
}

TEST(GroupTapTurn, LoneTapMovesNothingPlaysNothingAndSaves) {
    TestWorld world;
    const char* picture = R"(
        1 2 3
        2 3 1
        3 1 1
    )";
    GroupTapGame game = GroupTapGame::FromAscii(world, picture);
    const auto before = AllBricks(game);
    world.prefs().DeleteKey(kGameId);  // so that the save shows
    const int sounds = engine::Audio::PlayCount();

    game.Tap(0, 2);  // the 1 at the top left touches no other 1
    EXPECT_FALSE(game.controller().IsAnimating());
    game.RunUntilIdle();

    EXPECT_EQ(game.Ascii(), Ascii(picture));
    EXPECT_EQ(AllBricks(game), before);  // no brick removed or dropped
    for (Cell c : game.Numbers().cells())
        EXPECT_EQ(game.controller().BrickAt(c)->rect().anchoredPosition(), CellCentre(c));
    EXPECT_EQ(engine::Audio::PlayCount(), sounds);
    EXPECT_EQ(sdk::Vibration::Count(), 0);
    EXPECT_EQ(game.Score(), 0);
    ASSERT_TRUE(game.HasSavedRecord());
    EXPECT_EQ(game.SavedBoard(), ToSavedBoard(FromAscii(picture)));
    EXPECT_EQ(game.GameOvers(), 0);  // the two 1s at the bottom right still touch
}

// The shared turns played by the controller: the board the rules give, with one merge sound,
// one buzz, the new board saved and every brick coloured and standing in its cell.
TEST(GroupTapTurn, GroupMergesIntoTheTappedBrickAndTheColumnsFall) {
    for (const TurnCase& c : TurnCases()) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        GroupTapGame game = GroupTapGame::FromAscii(world, c.before);
        const int sounds = engine::Audio::PlayCount();
        game.controller().ScriptNumbers(c.newBricks);

        game.Tap(c.tap.x, c.tap.y);
        EXPECT_TRUE(game.controller().IsAnimating());
        game.RunUntilIdle();

        EXPECT_EQ(game.Ascii(), Ascii(c.after));
        EXPECT_EQ(game.Score(), c.scored);
        EXPECT_EQ(engine::Audio::PlayCount(), sounds + 1);
        EXPECT_EQ(sdk::Vibration::Count(), 1);
        EXPECT_EQ(sdk::Vibration::LastMilliseconds(), 30);
        EXPECT_FALSE(game.controller().IsAnimating());
        EXPECT_EQ(game.SavedBoard(), ToSavedBoard(game.Numbers()));
        EXPECT_EQ(game.GameOvers(), 0);
        for (Cell cell : game.Numbers().cells()) {
            const NumberedBrick* b = game.controller().BrickAt(cell);
            EXPECT_EQ(b->ColorIndex(), b->Number() - 1);
            EXPECT_EQ(b->rect().anchoredPosition(), CellCentre(cell));
        }
        EXPECT_EQ(game.controller().fieldTransform->childCount(), static_cast<int>(game.Numbers().count()));
    }
}

TEST(GroupTapTurn, NearerMembersWaitUntilTheFarthestIsAsClose) {
    TestWorld world;
    GroupTapGame game = GroupTapGame::FromAscii(world, R"(
        1 1 3 4
        2 2 2 2
    )");
    NumberedBrick* survivor = game.controller().BrickAt({0, 0});
    // Distances 1, 2 and 3 from the tapped brick.
    const engine::Ref<NumberedBrick> members[] = {game.controller().BrickAt({1, 0}),
                                                  game.controller().BrickAt({2, 0}),
                                                  game.controller().BrickAt({3, 0})};
    engine::Vec2 start[3];
    for (int i = 0; i < 3; ++i) start[i] = members[i]->rect().anchoredPosition();

    game.Tap(0, 0);
    int frame = 0;
    int firstMove[3] = {-1, -1, -1};
    int arrived[3] = {-1, -1, -1};
    int grown = -1;
    bool tappedMidTurn = false;
    while (grown < 0 && frame < 120) {
        for (int i = 0; i < 3; ++i) {
            if (!members[i]) {
                if (arrived[i] < 0) arrived[i] = frame;
            } else if (firstMove[i] < 0 && !(members[i]->rect().anchoredPosition() == start[i])) {
                firstMove[i] = frame;
            }
        }
        if (survivor->Number() == 3) grown = frame;
        if (frame == 3 && !tappedMidTurn) {
            game.Tap(0, 1);  // ignored: a turn is running
            tappedMidTurn = true;
        } else {
            world.Step();
        }
        ++frame;
    }
    ASSERT_GE(grown, 0);
    // The farthest starts at once, the others one and two steps later. A step of 0.1 s takes
    // six frames of 1/60 s, the one it starts in included, so it ends five frames later.
    EXPECT_EQ(firstMove[2], 0);
    EXPECT_EQ(firstMove[1] - firstMove[2], 5);
    EXPECT_EQ(firstMove[0] - firstMove[1], 5);
    // All arrive together, after three steps, and the survivor grows in that frame.
    EXPECT_EQ(arrived[0], arrived[1]);
    EXPECT_EQ(arrived[1], arrived[2]);
    EXPECT_EQ(arrived[2], grown);
    EXPECT_EQ(grown, 15);

    game.RunUntilIdle();
    EXPECT_EQ(game.Score(), 3);  // the tap on the 1s during the turn merged nothing
}

// Gravity settles the whole board at once: bricks that cannot fall take a zero-length move and
// land in the same frame as the ones that fell.
TEST(GroupTapTurn, BricksThatStayLandWithTheOnesThatFall) {
    TestWorld world;
    GroupTapGame game = GroupTapGame::FromAscii(world, R"(
        3 2 3
        2 3 2
        1 1 2
    )");
    const engine::Ref<NumberedBrick> fallen = game.controller().BrickAt({1, 1});  // falls one row
    const engine::Ref<NumberedBrick> stayed = game.controller().BrickAt({2, 0});  // cannot fall
    const engine::Ref<NumberedBrick> survivor = game.controller().BrickAt({0, 0});
    const engine::Vec2 stayedAt = stayed->rect().anchoredPosition();
    game.controller().ScriptNumbers({3});
    auto landed = [](const engine::Ref<NumberedBrick>& b) {
        return b && b->GetComponent<engine::Animator>()->currentState() == "Land";
    };

    game.Tap(0, 0);
    int fallenFrame = -1, stayedFrame = -1, survivorFrame = -1;
    float fallenSmallest = 1, stayedSmallest = 1;
    for (int f = 0; f < 300; ++f) {
        if (fallenFrame < 0 && landed(fallen)) fallenFrame = f;
        if (stayedFrame < 0 && landed(stayed)) stayedFrame = f;
        if (survivorFrame < 0 && landed(survivor)) survivorFrame = f;
        EXPECT_EQ(stayed->rect().anchoredPosition(), stayedAt);
        fallenSmallest = std::min(fallenSmallest, fallen->rect().localScale().x);
        stayedSmallest = std::min(stayedSmallest, stayed->rect().localScale().x);
        world.Step();
    }
    ASSERT_GE(fallenFrame, 0);
    EXPECT_EQ(stayedFrame, fallenFrame);
    EXPECT_EQ(survivorFrame, fallenFrame);
    // The landing looks as deep as the fall: a brick that did not move does not change.
    EXPECT_LT(fallenSmallest, 0.95f);
    EXPECT_EQ(stayedSmallest, 1.f);
    game.RunUntilIdle();
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        3 3 3
        2 2 2
        2 3 2
    )"));
    EXPECT_FALSE(game.controller().IsAnimating());
}

// Three cells of column 2 emptied: the new bricks start three rows up, fall in formation and
// land in one frame; the refill completes once, so the game-over test runs once.
TEST(GroupTapTurn, RefillOfOneColumnFallsInFormationAndCompletesOnce) {
    TestWorld world;
    GroupTapGame game = GroupTapGame::FromAscii(world, R"(
        1 2 5 2 1
        2 1 3 1 2
        1 2 3 2 1
        2 1 3 1 2
        1 2 3 2 1
    )");
    // Refs, not addresses: a new brick may take the memory of a destroyed one.
    const auto old = AllBricks(game);
    game.controller().ScriptNumbers({3, 4, 3});
    world.Log();

    game.Tap(2, 0);
    auto isNew = [&](Cell c) {
        const NumberedBrick* b = game.controller().BrickAt(c);
        return b && std::none_of(old.begin(), old.end(), [b](const auto& o) { return o == b; });
    };
    int frames = 0;
    while (!isNew({2, 4}) && frames++ < 300) world.Step();
    ASSERT_TRUE(isNew({2, 2}) && isNew({2, 3}) && isNew({2, 4}));
    EXPECT_TRUE(game.controller().IsAnimating());

    auto offset = [&](int row) {
        return game.controller().BrickAt({2, row})->rect().anchoredPosition().y - CellCentre({2, row}).y;
    };
    // Three rows up, less the first step of the fall taken at once.
    EXPECT_GT(offset(2), 2 * kCell);
    EXPECT_LE(offset(2), 3 * kCell);
    int landedFrame = -1;
    for (int f = 0; f < 60 && landedFrame < 0; ++f) {
        EXPECT_FLOAT_EQ(offset(3), offset(2));
        EXPECT_FLOAT_EQ(offset(4), offset(2));
        if (offset(2) == 0) landedFrame = f;
        world.Step();
    }
    EXPECT_GE(landedFrame, 0);
    game.RunUntilIdle();

    EXPECT_EQ(game.Ascii(), Ascii(R"(
        1 2 3 2 1
        2 1 4 1 2
        1 2 3 2 1
        2 1 5 1 2
        1 2 4 2 1
    )"));
    EXPECT_EQ(game.Score(), 4);
    // No two equal bricks touch any more: the game ends, once.
    EXPECT_EQ(game.GameOvers(), 1);
    EXPECT_EQ(CountLines(world.Log(), "게임오버"), 1);
    EXPECT_TRUE(game.HasSavedRecord());
    EXPECT_TRUE(game.SavedBoard().empty());
    EXPECT_TRUE(game.controller().IsAnimating());
}

// A board where no two equal bricks touch: starting on it ends nothing; the first tap runs the
// test, which ends the game once, empties the saved board and takes no more taps.
TEST(GroupTapGameOver, BoardWithoutEqualNeighboursEndsOnTheNextTap) {
    const char* dead = R"(
        1 2 1
        2 1 2
        1 2 1
    )";
    enum class Start { Restored, Fresh };
    for (Start start : {Start::Restored, Start::Fresh}) {
        SCOPED_TRACE(start == Start::Restored ? "restored board" : "fresh board");
        TestWorld world;
        std::unique_ptr<GroupTapGame> game;
        if (start == Start::Restored) {
            game = std::make_unique<GroupTapGame>(GroupTapGame::FromAscii(world, dead));
        } else {
            // A fresh board is drawn column by column, bottom up.
            game = std::make_unique<GroupTapGame>(
                GroupTapGame::Fresh(world, TestSetup({3, 3}), {1, 2, 1, 2, 1, 2, 1, 2, 1}));
        }
        ASSERT_EQ(game->Ascii(), Ascii(dead));
        EXPECT_EQ(game->GameOvers(), 0);

        game->Tap(1, 1);
        game->RunUntilIdle();
        EXPECT_EQ(game->GameOvers(), 1);
        EXPECT_EQ(CountLines(world.Log(), "게임오버"), 1);
        ASSERT_TRUE(game->HasSavedRecord());
        EXPECT_TRUE(game->SavedBoard().empty());
        EXPECT_TRUE(game->controller().IsAnimating());
        using Extras = std::vector<game::BaseGameController::Extra>;
        EXPECT_EQ(game->controller().Extras(), (Extras{{"isAnimating", {1}}}));

        game->Tap(0, 0);
        game->RunUntilIdle();
        EXPECT_EQ(game->GameOvers(), 1);
        EXPECT_TRUE(game->SavedBoard().empty());

        // The next start of the game finds no board and deals a fresh one.
        game->Destroy();
        GroupTapGame next = GroupTapGame::Create(world, TestSetup({3, 3}));
        for (int n : next.Numbers()) EXPECT_TRUE(n >= 1 && n <= 3) << n;
    }
}

TEST(GroupTapCoins, MergeMayAwardACoinWithItsEffect) {
    struct Case {
        const char* name;
        float coinProbability;
        bool effectRegistered;
        int coins;
    };
    const Case cases[] = {
        {"always, with the effect", 1, true, 1},
        {"always, effect missing", 1, false, 1},
        {"never", 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        struct EffectGuard {
            ~EffectGuard() { engine::Resources::Remove("CoinVFX"); }
        } guard;
        engine::Resources::Remove("CoinVFX");
        if (c.effectRegistered) game::RegisterCoinVFX();
        game::GroupTapSetup setup = TestSetup();
        setup.coinProbability = c.coinProbability;
        GroupTapGame game = GroupTapGame::FromAscii(world, R"(
            1 2
            2 2
        )",
                                                    setup);
        const NumberedBrick* survivor = game.controller().BrickAt({0, 0});
        const engine::Vec2 survivorAt = survivor->rect().worldTransform().Apply({0, 0});

        game.Tap(0, 0);
        engine::Object* effect = nullptr;
        for (int f = 0; f < 120 && !effect; ++f) {
            world.Step();
            effect = engine::Find("CoinVFX");
        }
        if (c.effectRegistered && c.coins > 0) {
            ASSERT_NE(effect, nullptr);
            EXPECT_EQ(effect->parent(), game.controller().fieldTransform->parent());
            const engine::Vec2 at = effect->rect().worldTransform().Apply({0, 0});
            EXPECT_NEAR(at.x, survivorAt.x, 0.01);
            EXPECT_NEAR(at.y, survivorAt.y, 0.01);
            engine::Ref<engine::Object> alive(effect);
            world.RunFor(1.4f);
            EXPECT_TRUE(alive);
            world.RunFor(0.2f);
            EXPECT_FALSE(alive);
        } else {
            EXPECT_EQ(effect, nullptr);
        }
        game.RunUntilIdle();
        EXPECT_EQ(game::UserProgress::Current().Coins(), c.coins);
        EXPECT_EQ(game.Score(), 3);
    }
}
