// Merging in the path-moving game: groups, the order of the travelling bricks, the survivor,
// score, coins, vibration and the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "PathGame.hpp"
#include "engine/Audio.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Resources.hpp"
#include "games/path/rules/Game.hpp"
#include "records/UserProgress.hpp"
#include "sdk/Vibration.hpp"
#include "services/basicControl.hpp"
#include "support/AsciiBoard.hpp"
#include "ui/CoinVFX.hpp"

namespace path_test {
namespace {

using game::Cell;
using testing_support::Ascii;

int Coins() { return game::UserProgress::Current().Coins(); }

void AddBasicManager() { engine::CreateObject("basicManager")->AddComponent<game::basicControl>(); }

engine::Object* FindCoinVFX(const game::GameController& game) { return game.object().FindChild("CoinVFX"); }

// Moves, merges and chains on plain boards, and the same moves played by the controller.
struct MergeCase {
    const char* name;
    const char* before;
    Cell from, to;
    const char* after;
    int score;
    int merges;
    int bricksToMerge = 4;
};
const MergeCase kMergeCases[] = {
    {"four in a tee, the landed brick in the middle",
     R"(. 2 .
        2 . 2
        . . 2)",
     {2, 0},
     {1, 1},
     R"(. . .
        . 8 .
        . . .)",
     8,
     1},
    {"three equal bricks do nothing",
     R"(. 2 .
        2 . .
        . . 2)",
     {2, 0},
     {1, 1},
     R"(. 2 .
        2 2 .
        . . .)",
     0,
     0},
    {"a different number beside a group does nothing",
     R"(. 2 .
        2 . 2
        . . 4)",
     {2, 0},
     {1, 1},
     R"(. 2 .
        2 4 2
        . . .)",
     0,
     0},
    {"five equal bricks grow by the factor only and score once",
     R"(. 2 .
        2 . 2
        2 . 2)",
     {2, 0},
     {1, 1},
     R"(. . .
        . 8 .
        . . .)",
     8,
     1},
    {"the grown brick merges again with three equal neighbours",
     R"(. . . .
        8 8 . .
        8 . 2 2
        2 . . 2)",
     {0, 0},
     {1, 1},
     R"(. . . .
        .  . . .
        . 32 . .
        .  . . .)",
     40,
     2},
    {"the factor is bricksToMerge", R"(4 . 4)", {0, 0}, {1, 0}, R"(. 8 .)", 8, 1, 2},
};

}  // namespace

TEST(PathMerge, GroupsMergeIntoTheLandedBrickByTheirSizeAndChain) {
    namespace rules = game::rules::path;
    for (const MergeCase& c : kMergeCases) {
        SCOPED_TRACE(c.name);
        rules::State state;
        state.config.size = testing_support::FromAscii(c.before).size();
        state.config.bricksToMerge = c.bricksToMerge;
        state.config.nextBricksCount = 0;
        state.board = testing_support::FromAscii(c.before);
        const rules::Turn turn = rules::Apply(state, {c.from, c.to});
        ASSERT_FALSE(turn.stages.empty()) << "the move is legal";
        EXPECT_EQ(testing_support::ToAscii(turn.state.board), Ascii(c.after));
        EXPECT_EQ(turn.state.score, c.score);
        int merges = 0;
        for (const rules::Stage& s : turn.stages) merges += std::holds_alternative<rules::Merge>(s);
        EXPECT_EQ(merges, c.merges);
        // A merging move drops nothing and cannot end the game.
        EXPECT_EQ(turn.dropped, c.merges == 0);
        EXPECT_FALSE(rules::IsOver(turn.state));
    }
}

// Each merge is played back once: a score update, a log line, a buzz and a coin roll, then
// the board is saved with no travelling brick left under it.
TEST(PathMerge, ControllerPlaysEachMergeBackAndSavesTheBoard) {
    game::RegisterCoinVFX();
    for (const MergeCase& c : kMergeCases) {
        SCOPED_TRACE(c.name);
        PathGame::Options options;
        options.nextBricksCount = 0;  // nothing drops: the board shows the merge alone
        options.coinProbability = 1;
        options.bricksToMerge = c.bricksToMerge;
        PathGame game = PathGame::FromAscii(c.before, options);
        AddBasicManager();
        int scoreUpdates = 0;
        game.controller().State()->StateUpdate.Add([&] { ++scoreUpdates; });
        engine::Log::Drain();

        game.Tap(c.from);
        game.Tap(c.to);
        game.RunUntilIdle();

        EXPECT_EQ(game.Ascii(), Ascii(c.after));
        EXPECT_EQ(game.Score(), c.score);
        EXPECT_EQ(scoreUpdates, c.merges);
        const auto lines = engine::Log::Drain();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "머지5"), c.merges);
        EXPECT_EQ(sdk::Vibration::Count(), c.merges);
        EXPECT_EQ(Coins(), c.merges);  // one roll per merge, always won here
        EXPECT_EQ(game.SavedField(), testing_support::ToSavedBoard(game.Numbers()));
        // The travelling bricks are gone: only the board's bricks remain under it.
        std::vector<game::NumberedBrick*> bricks;
        game.controller().fieldTransform->GetComponentsInChildren(bricks);
        int onBoard = 0;
        for (int n : game.Numbers()) onBoard += n != 0;
        EXPECT_EQ(static_cast<int>(bricks.size()), onBoard);
        EXPECT_FALSE(game.controller().IsAnimating());
    }
}

TEST(PathMerge, LineOfFourMovesTheFarthestBrickAloneFirstAndAllArriveTogether) {
    game::RegisterCoinVFX();
    PathGame::Options options;
    options.moveDuration = 0.1f;
    options.coinProbability = 1;
    options.sounds = true;
    options.preview = {8, 8, 8};
    PathGame game = PathGame::FromAscii(R"(
        . . . 2
        2 2 2 .
    )",
                                        options);
    AddBasicManager();
    game::GameController& ctl = game.controller();
    auto cellPos = [&](int x, int y) { return ctl.EmptyBrickAt({x, y})->rect().anchoredPosition(); };
    const engine::Ref<game::NumberedBrick> a = ctl.BrickAt({0, 0}), b = ctl.BrickAt({1, 0}),
                                           c = ctl.BrickAt({2, 0});
    const engine::Ref<game::NumberedBrick> survivor = ctl.BrickAt({3, 1});
    const engine::Vec2 a0 = cellPos(0, 0), b0 = cellPos(1, 0), c0 = cellPos(2, 0);

    game.Tap(3, 1);
    game.Tap(3, 0);
    engine::Log::Drain();
    const int soundsBefore = engine::Audio::PlayCount();

    const float dt = 0.01f;
    float t = 1.f / 60.f;
    float firstMove = -1, merged = -1, coin = -1;
    while (t < 3.f && coin < 0) {
        game.Step(1, dt);
        t += dt;
        const auto lines = engine::Log::Drain();
        const bool logged = std::count(lines.begin(), lines.end(), "머지5") == 1;
        if (merged < 0 && a && b && c) {
            const engine::Vec2 pa = a->rect().anchoredPosition(), pb = b->rect().anchoredPosition(),
                               pc = c->rect().anchoredPosition();
            if (firstMove < 0 && !(pa == a0)) {
                firstMove = t;
                EXPECT_EQ(pb, b0) << "the nearer bricks wait while the farthest one moves";
                EXPECT_EQ(pc, c0);
            }
            if (!(pb == b0)) {
                EXPECT_EQ(pa, pb) << "the second brick moves only together with the first";
            }
            if (!(pc == c0)) {
                EXPECT_EQ(pa, pc) << "the last step moves all three together";
                EXPECT_EQ(pb, pc);
            }
            EXPECT_FALSE(logged);
            EXPECT_EQ(game.Score(), 0);
        } else if (merged < 0) {
            merged = t;
            // All travellers vanish in one frame, with the log line, the vibration, the sound,
            // the new number, the score, and the survivor drawn on top.
            EXPECT_FALSE(a || b || c);
            EXPECT_TRUE(logged);
            EXPECT_EQ(sdk::Vibration::Count(), 1);
            EXPECT_EQ(engine::Audio::PlayCount(), soundsBefore + 1);
            EXPECT_EQ(survivor->Number(), 8);
            EXPECT_EQ(survivor->ColorIndex(), 3);
            EXPECT_EQ(game.Score(), 8);
            EXPECT_EQ(survivor->object().siblingIndex(), survivor->object().parent()->childCount() - 1);
            EXPECT_EQ(Coins(), 0);
        } else if (Coins() == 1) {
            coin = t;
        }
    }
    // Two entries for the move, then three steps.
    EXPECT_NEAR(firstMove, 0.2f, 3 * dt);
    EXPECT_NEAR(merged, 0.5f, 4 * dt);
    EXPECT_NEAR(coin - merged, 0.25f, 2 * dt);

    // The coin effect shows at the survivor, rises and fades, and goes after 1.5 s.
    engine::Object* vfx = FindCoinVFX(ctl);
    ASSERT_NE(vfx, nullptr);
    const engine::Vec2 at = survivor->rect().worldTransform().Apply({0, 0});
    EXPECT_NEAR(vfx->rect().worldCenter().x, at.x, 0.01f);
    EXPECT_NEAR(vfx->rect().worldCenter().y, at.y, 0.01f);
    const engine::Ref<engine::Object> effect(vfx);
    game.Step(50, dt);
    ASSERT_TRUE(effect);
    EXPECT_GT(effect->rect().worldCenter().y, at.y + 10);
    EXPECT_LT(effect->alpha(), 0.9f);
    game.Step(110, dt);
    EXPECT_FALSE(effect);

    game.RunUntilIdle();
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        . . . .
        . . . 8
    )"));
    EXPECT_EQ(game.Next(), (std::vector<int>{8, 8, 8}));  // a merging move drops nothing
}

TEST(PathMerge, CoinVibrationAndEffectFollowTheirConfiguration) {
    struct Case {
        const char* name;
        float coinProbability;
        bool effectRegistered;
        bool basicManager;
        int coins;
        bool effect;
        int vibrations;
    };
    const Case cases[] = {
        {"no coins at probability 0", 0.f, true, true, 0, false, 1},
        {"a coin and its effect at probability 1", 1.f, true, true, 1, true, 1},
        {"the coin counts without the effect template", 1.f, false, true, 1, false, 1},
        {"no vibration without the service object", 1.f, true, false, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.effectRegistered)
            game::RegisterCoinVFX();
        else
            engine::Resources::Remove("CoinVFX");
        PathGame::Options options;
        options.nextBricksCount = 0;
        options.coinProbability = c.coinProbability;
        PathGame game = PathGame::FromAscii(R"(
            . 2 .
            2 . 2
            . . 2
        )",
                                            options);
        if (c.basicManager) AddBasicManager();
        game.Tap(2, 0);
        game.Tap(1, 1);
        // Until the coin roll is over, not until the effect is gone.
        for (int i = 0; i < 60 && game.controller().IsAnimating(); ++i) game.Step();
        EXPECT_EQ(game.Score(), 8);
        EXPECT_EQ(Coins(), c.coins);
        EXPECT_EQ(FindCoinVFX(game.controller()) != nullptr, c.effect);
        EXPECT_EQ(sdk::Vibration::Count(), c.vibrations);
    }
    game::RegisterCoinVFX();
}

TEST(PathMerge, DroppedBrickMergesBeforeTheNextOneDrops) {
    PathGame::Options options;
    options.preview = {2, 1, 1};
    PathGame game = PathGame::FromAscii(R"(
        . . . .
        2 2 . .
        2 . . 4
    )",
                                        options);
    game.Tap(3, 0);
    // The 2 drops into (1, 0) (index 1 of the empty cells) and merges into an 8 there; the
    // two 1s then take the first empty cells of the board as it is after that merge.
    game.ScriptDrops({1, 1, 1}, {1, 0, 0});
    game.Tap(3, 1);
    game.RunUntilIdle();
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        . . . .
        1 . . 4
        1 8 . .
    )"));
    EXPECT_EQ(game.Score(), 8);
    EXPECT_EQ(game.SavedField(), testing_support::ToSavedBoard(game.Numbers()));
}

}  // namespace path_test

namespace path_test {

// Play never gets near 2^31, but a saved board is outside text: a tampered one must not
// overflow the number or the score.
TEST(PathMerge, NumbersAndScoreStopAtTheLargestIntInsteadOfOverflowing) {
    PathGame::Options options;
    options.nextBricksCount = 0;
    options.score = 2000000000;
    options.topScore = 2000000000;
    PathGame game = PathGame::FromAscii(R"(
        .         536870912 .
        536870912 .         536870912
        .         .         536870912
    )",
                                        options);
    game.Tap(2, 0);
    game.Tap(1, 1);
    game.RunUntilIdle();
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        . .          .
        . 2147483647 .
        . .          .
    )"));
    EXPECT_EQ(game.Score(), 2147483647);
    EXPECT_EQ(game.controller().BrickAt({1, 1})->ColorIndex(), 31);
}

}  // namespace path_test
