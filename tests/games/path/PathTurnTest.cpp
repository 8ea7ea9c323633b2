// Turn flow of the path-moving game: start-up, selection, moves, drops, saves, game over.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PathGame.hpp"
#include "engine/Animator.hpp"
#include "engine/Audio.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "records/UserProgress.hpp"
#include "support/AsciiBoard.hpp"

namespace path_test {
namespace {

using game::Cell;
using testing_support::Ascii;

// Zeros mark empty cells and are skipped. Sorting drops the positions, so a board whose bricks
// land in seed-dependent cells can be compared with a fixed list.
std::vector<int> SortedNumbers(const game::Grid<int>& g) {
    std::vector<int> out;
    for (int n : g)
        if (n != 0) out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

// The only numbers the tests accept in a random preview; 16 and 32 appear on a fresh board but
// would fail here.
bool IsPreviewNumber(int n) { return n == 1 || n == 2 || n == 4 || n == 8; }

// A cell without a brick gives a readable placeholder instead of a null dereference, so a wrong
// board shows up as a failed string comparison.
std::string AnimatorState(const game::GameController& game, Cell c) {
    const auto brick = game.BrickAt(c);
    if (!brick) return "(no brick)";
    return brick->GetComponent<engine::Animator>()->currentState();
}

// Counts whole-line matches; a line that merely contains the text is not counted.
int CountLines(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace

TEST(PathStartUp, FreshBoardHoldsExactlyTheFiveStartingBricksAndAPreview) {
    // Placement and preview depend on the seed, so the start rules are checked over twenty of them
    // rather than on one lucky layout.
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        PathGame::Options options;
        options.seed = seed;
        PathGame game = PathGame::Fresh({9, 9}, options);
        // The trace carries the seed and the drawn board, enough to replay a failing round.
        SCOPED_TRACE("seed " + std::to_string(seed) + game.Ascii());
        EXPECT_EQ(SortedNumbers(game.Numbers()), (std::vector<int>{2, 4, 8, 16, 32}));
        EXPECT_EQ(game.Score(), 0);
        const std::vector<int> next = game.Next();
        ASSERT_EQ(next.size(), 3u);
        EXPECT_TRUE(std::all_of(next.begin(), next.end(), IsPreviewNumber));
        // One empty cell under every cell, the numbered bricks above them.
        std::vector<game::Brick*> all;
        game.controller().fieldTransform->GetComponentsInChildren(all);
        // A 9 x 9 board has 81 background cells, and the five starting bricks are separate objects
        // on top of them, so a total of 86 also rules out stray or doubled bricks.
        EXPECT_EQ(all.size(), 81u + 5u);
        EXPECT_EQ(game::UserProgress::Current().CurrentGameId(), std::optional<std::string>("PathTest"));
    }
}

TEST(PathStartUp, SavedRecordDecidesBetweenRestoringAndAFreshBoard) {
    struct Case {
        const char* name;
        const char* saved;
        bool restored;
        int score;
        int topScore;
    };
    // A saved field is listed column by column from the bottom up. In the last case 2,0,-4 is
    // column 0, 0,0,8 column 1 and 0,0,64 column 2; the -4 is read as an empty cell. A 3 x 3 board
    // needs exactly nine entries: with none or ten the field and the running score are given up,
    // but the top score survives unless it is negative, which becomes 0.
    const Case cases[] = {
        {"no record", "", false, 0, 0},
        {"empty board after game over", R"({"score":50,"topScore":70,"field":[]})", false, 0, 70},
        {"board one entry too long", R"({"score":50,"topScore":70,"field":[0,0,0,0,0,0,0,0,0,0]})", false, 0,
         70},
        {"negative top score", R"({"score":-5,"topScore":-3,"field":[]})", false, 0, 0},
        {"board of the right size", R"({"score":120,"topScore":300,"field":[2,0,-4,0,0,8,0,0,64]})", true,
         120, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathGame::Options options;
        options.savedText = c.saved;
        PathGame game = PathGame::Fresh({3, 3}, options);
        if (c.restored) {
            EXPECT_EQ(game.Ascii(), Ascii(R"(
                . 8 64
                . . .
                2 . .
            )"));
        } else {
            // Without a usable field the start is the same as with no record at all: the five
            // starting bricks.
            EXPECT_EQ(SortedNumbers(game.Numbers()), (std::vector<int>{2, 4, 8, 16, 32}));
        }
        EXPECT_EQ(game.Score(), c.score);
        EXPECT_EQ(game.TopScore(), c.topScore);
    }
}

TEST(PathStartUp, RestoredBoardKeepsItsScoreAndGetsANewPreview) {
    PathGame::Options options;
    options.score = 44;
    options.topScore = 90;
    // Fixes the preview, which is otherwise drawn at random, so the order of its numbers can be
    // compared too.
    options.preview = {8, 1, 4};
    PathGame game = PathGame::FromAscii(R"(
        . 2 .
        4 . 16
    )",
                                        options);
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        . 2 .
        4 . 16
    )"));
    EXPECT_EQ(game.Score(), 44);
    EXPECT_EQ(game.TopScore(), 90);
    EXPECT_EQ(game.Next(), (std::vector<int>{8, 1, 4}));
    // Every brick shows its number and its colour index follows it.
    const auto brick = game.controller().BrickAt({2, 0});
    // Must be fatal: the next lines dereference the brick.
    ASSERT_TRUE(brick);
    EXPECT_EQ(brick->label->text, "16");
    // 16 is 2 to the 4th, and 4 is the index expected for it.
    EXPECT_EQ(brick->ColorIndex(), 4);
}

TEST(PathSelection, TappingTheSelectedBrickAgainKeepsItAndPlaysNothing) {
    PathGame::Options options;
    options.sounds = true;
    PathGame game = PathGame::FromAscii(R"(
        . . .
        2 . 4
    )",
                                        options);
    const std::string saved = game.Saved();
    // The play counter belongs to the audio class, not to this game, so only differences from this
    // starting value mean anything.
    const int sounds = engine::Audio::PlayCount();

    game.Tap(0, 0);
    EXPECT_EQ(game.controller().SelectedCell(), std::optional<Cell>(Cell{0, 0}));
    EXPECT_EQ(AnimatorState(game.controller(), {0, 0}), "Blink");
    EXPECT_EQ(engine::Audio::PlayCount(), sounds + 1);

    game.Tap(0, 0);
    EXPECT_EQ(game.controller().SelectedCell(), std::optional<Cell>(Cell{0, 0}));
    EXPECT_EQ(AnimatorState(game.controller(), {0, 0}), "Blink");
    // Still one more than at the start: the second tap on the same brick neither clicks again nor
    // toggles the selection off.
    EXPECT_EQ(engine::Audio::PlayCount(), sounds + 1);

    // Another brick takes the blinking and the click.
    game.Tap(2, 0);
    EXPECT_EQ(game.controller().SelectedCell(), std::optional<Cell>(Cell{2, 0}));
    EXPECT_EQ(AnimatorState(game.controller(), {2, 0}), "Blink");
    // Moving the selection has to stop the old brick's blinking, or two bricks would look selected
    // at once.
    EXPECT_EQ(AnimatorState(game.controller(), {0, 0}), "Default");
    EXPECT_EQ(engine::Audio::PlayCount(), sounds + 2);
    EXPECT_EQ(game.Saved(), saved);  // selecting is never saved
}

TEST(PathSelection, TappingAnEmptyCellWithNothingSelectedDoesNothing) {
    PathGame game = PathGame::FromAscii(R"(
        . . .
        2 . 4
    )");
    const std::string saved = game.Saved();
    game.Tap(1, 1);
    // Thirty frames give a move or drop started by mistake the time to show on the board.
    game.Step(30);
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        . . .
        2 . 4
    )"));
    EXPECT_FALSE(game.controller().IsAnimating());
    EXPECT_EQ(game.Saved(), saved);
}

TEST(PathMove, EnclosedCellRaisesNoPathOnceAndDropsTheSelection) {
    PathGame::Options options;
    options.noPathWarning = true;
    PathGame game = PathGame::FromAscii(R"(
        . 2 .
        2 . 2
        . 2 4
    )",
                                        options);
    const std::string saved = game.Saved();
    game.Tap(2, 0);
    // All four direct neighbours of (1, 1) hold a 2, so nothing can enter it. The empty corners
    // touch it only diagonally, which does not make a path.
    game.Tap(1, 1);
    EXPECT_EQ(game.noPaths, 1);
    EXPECT_EQ(game.controller().SelectedCell(), std::nullopt);
    EXPECT_EQ(AnimatorState(game.controller(), {2, 0}), "Default");
    // A refused move starts no turn, so the board takes taps again at once.
    EXPECT_FALSE(game.controller().IsAnimating());
    // The warning plays.
    engine::Object* warning = game.controller().object().FindChild("NoPathWarning");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->GetComponent<engine::Animator>()->currentState(), "Play");

    // Without a selection the second tap is no move at all.
    game.Tap(1, 1);
    game.RunUntilIdle();
    // The count stays at one because the failed move cleared the selection; had the 4 stayed
    // selected, this tap would have raised the event a second time.
    EXPECT_EQ(game.noPaths, 1);
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        . 2 .
        2 . 2
        . 2 4
    )"));
    EXPECT_EQ(game.Saved(), saved);
}

// The path list begins with the brick's own cell, so a move to the neighbour takes two durations
// and not one. With 0.1 s per entry, the neighbour is reached at 0.2 s and the cell two above at
// 0.3 s.
TEST(PathMove, BrickSpendsOneMoveDurationPerPathEntryItsOwnCellFirst) {
    struct Case {
        Cell target;
        int entries;
    };
    // From (0, 0): the neighbour is a two-entry list, two cells up a three-entry one.
    for (const Case c : {Case{{1, 0}, 2}, Case{{0, 2}, 3}}) {
        SCOPED_TRACE(c.entries);
        PathGame::Options options;
        options.moveDuration = 0.1f;
        // No numbers drop after the move, so only the moving brick changes the board.
        options.nextBricksCount = 0;
        PathGame game = PathGame::FromAscii(R"(
            . .
            . .
            2 .
        )",
                                            options);
        // The handle is taken before the tap because the board files the brick under its target
        // cell as soon as the move starts, while the picture still has to travel.
        const auto brick = game.controller().BrickAt({0, 0});
        const engine::Vec2 start = brick->rect().anchoredPosition();
        // The background brick of the target cell stays in place and so gives the exact end
        // position of the move.
        const engine::Vec2 end = game.controller().EmptyBrickAt(c.target)->rect().anchoredPosition();
        game.Tap(0, 0);
        game.Tap(c.target);
        EXPECT_EQ(game.controller().BrickAt(c.target), brick);  // the board changed at once
        float t = 1.f / 60.f;                                   // the tap's frame already counts
        float leftStart = -1, arrived = -1;
        const float dt = 0.005f;
        // Small steps find the moment of leaving and arriving to within a few milliseconds; the
        // one-second limit ends the loop if the brick never arrives, leaving -1 to fail the checks
        // below.
        while (t < 1.f && arrived < 0) {
            game.Step(1, dt);
            t += dt;
            const engine::Vec2 p = brick->rect().anchoredPosition();
            if (leftStart < 0 && !(p == start)) leftStart = t;
            if (p == end) arrived = t;
        }
        // Two steps of 0.005 s are allowed for, since the position is sampled only once a step.
        EXPECT_NEAR(leftStart, 0.1f, 2 * dt);  // the first entry is the cell it stands on
        EXPECT_NEAR(arrived, 0.1f * static_cast<float>(c.entries), 2 * dt);
    }
}

TEST(PathDrop, MoveBesideOnlyTwoEqualBricksDropsThePreviewInOrderOneByOne) {
    PathGame::Options options;
    options.preview = {1, 4, 8};
    PathGame game = PathGame::FromAscii(R"(
        . . . .
        . . . 2
        2 2 . 4
    )",
                                        options);
    game.Tap(3, 1);
    game.ScriptDrops({2, 2, 2}, {0, 0, 0});
    game.Tap(2, 0);

    // Record when each dropped cell fills.
    const Cell drops[] = {{0, 1}, {0, 2}, {1, 1}};
    float filled[3] = {-1, -1, -1};
    float t = 0;
    const float dt = 0.01f;
    while (t < 3.f && filled[2] < 0) {
        game.Step(1, dt);
        t += dt;
        for (int i = 0; i < 3; ++i)
            if (filled[i] < 0 && game.controller().BrickAt(drops[i])) filled[i] = t;
    }
    game.RunUntilIdle();
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        4 . . .
        1 8 . .
        2 2 2 4
    )"));
    // Each lands (0.25 s) before the next one drops.
    EXPECT_GE(filled[1] - filled[0], 0.25f - dt);
    EXPECT_GE(filled[2] - filled[1], 0.25f - dt);
    EXPECT_EQ(game.Next(), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(game.Score(), 0);
    EXPECT_EQ(game.SavedField(), testing_support::ToSavedBoard(game.Numbers()));
    EXPECT_FALSE(game.controller().IsAnimating());
    EXPECT_EQ(game.gameOvers, 0);
}

TEST(PathDrop, WithTwoEmptyCellsTheDropTakesTheFirstAndAFullBoardEndsTheGameOnce) {
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        PathGame::Options options;
        options.seed = seed;
        options.preview = {1, 2, 4};
        options.score = 30;
        options.topScore = 500;
        PathGame game = PathGame::FromAscii(R"(
            2  4   8
            16 .  32
            64 .  128
        )",
                                            options);
        engine::Log::Drain();
        // The 4 moves down; (1, 0) and (1, 2) stay empty, in that scan order.
        game.Tap(1, 2);
        game.Tap(1, 1);
        game.RunUntilIdle();
        // The 1 takes the first empty cell, the 2 the last one, the 4 finds none.
        EXPECT_EQ(game.Ascii(), Ascii(R"(
            2  2   8
            16 4  32
            64 1  128
        )"));
        EXPECT_EQ(game.gameOvers, 1);
        EXPECT_EQ(CountLines(engine::Log::Drain(), "게임오버"), 1);
        // The record keeps the scores and no board; the finished log stays until the next deal.
        const auto saved = nlohmann::ordered_json::parse(game.Saved());
        EXPECT_EQ(saved["score"], 30);
        EXPECT_EQ(saved["topScore"], 500);
        EXPECT_EQ(saved["field"], nlohmann::ordered_json::array());
        EXPECT_EQ(saved["log"], game.controller().Log().ToJsonValue());
        EXPECT_TRUE(game.controller().IsAnimating());  // frozen for good

        // A frozen board ignores taps.
        game.Tap(0, 0);
        EXPECT_EQ(game.controller().SelectedCell(), std::nullopt);

        // The next start finds no usable board: a fresh one, the top score kept.
        game.Restart();
        EXPECT_EQ(SortedNumbers(game.Numbers()), (std::vector<int>{2, 4, 8, 16, 32}));
        EXPECT_EQ(game.Score(), 0);
        EXPECT_EQ(game.TopScore(), 500);
    }
}

TEST(PathDrop, NumbersThatFindNoCellAreDiscarded) {
    PathGame::Options options;
    options.preview = {1, 2, 4};
    PathGame game = PathGame::FromAscii(R"(
        2 .
        8 16
    )",
                                        options);
    game.Tap(0, 1);
    game.Tap(1, 1);  // frees (0, 1): one cell for three numbers
    game.RunUntilIdle();
    EXPECT_EQ(game.Ascii(), Ascii(R"(
        1 2
        8 16
    )"));
    // The single drop fills the last cell. The 2 and the 4 left over neither replace a brick nor
    // end the game a second time.
    EXPECT_EQ(game.gameOvers, 1);
}

}  // namespace path_test
