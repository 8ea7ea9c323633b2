#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Log.hpp"
#include "engine/Time.hpp"
#include "records/UserProgress.hpp"
#include "support/ShellScene.hpp"
#include "support/TestWorld.hpp"

using namespace shell_test;
using game::GameSelector;
using game::Price;
using game::PriceType;
using game::UserProgress;

namespace {

// Looks at root objects only and skips those no longer alive, so a controller left behind by
// paging shows up as a count above 1.
int LiveControllers() {
    int n = 0;
    for (auto& root : engine::Engine::Current().roots())
        if (root->alive() && root->GetComponent<TestGame>()) ++n;
    return n;
}

// The started list is static and outlives a test, so SetUp empties it; the world is a member and
// is built anew for each test before SetUp runs.
class GameSelectorTest : public ::testing::Test {
  protected:
    void SetUp() override { TestGame::started.clear(); }

    static std::vector<game::GamePresetRef> FreeGames(int n) {
        std::vector<game::GamePresetRef> presets;
        for (int i = 0; i < n; ++i) presets.push_back(Preset("game" + std::to_string(i)));
        return presets;
    }

    // Matches a whole line, not part of one, so "current 1" is not found in "current 10".
    static bool LogHas(const std::vector<std::string>& log, const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    // Gives an empty string when there is no game or no animator, so a missing board fails the
    // comparison instead of crashing the test.
    static std::string BoardState(const Shell& s) {
        return s.game() && s.game()->fieldAnimator ? s.game()->fieldAnimator->currentState() : "";
    }

    testing_support::TestWorld world;
};

}  // namespace

TEST(GameSelectorStart, EveryStartShowsGameOneWhateverTheSavedId) {
    // Four presets exist, so the saved id game3 picks index 3, and an id that matches none falls
    // back to 0. The first frame then shows game 1 in every case.
    struct Case {
        const char* savedId;
        const char* firstLog;  // the index picked at creation
    } cases[] = {{nullptr, "current 0"}, {"game3", "current 3"}, {"unknown", "current 0"}, {"", "current 0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedId ? c.savedId : "(none)");
        testing_support::TestWorld run;
        // This test has no fixture, so each round clears the list itself.
        TestGame::started.clear();
        // The id must be saved after the world exists and before the shell loads, since the
        // selector picks its first index at creation.
        if (c.savedId) UserProgress::Current().SetCurrentGameId(std::string(c.savedId));
        run.Log();
        std::vector<game::GamePresetRef> presets;
        for (int i = 0; i < 4; ++i) presets.push_back(Preset("game" + std::to_string(i)));
        Shell s = LoadShell(run.engine(), presets);
        // Taken before the first step, so it holds the lines from creation and not those of game 1
        // being shown.
        auto log = run.Log();
        EXPECT_NE(std::find(log.begin(), log.end(), c.firstLog), log.end());
        run.Step();
        ASSERT_NE(s.game(), nullptr);
        EXPECT_EQ(s.selector->CurrentGameIndex(), 1);
        EXPECT_EQ(s.game()->name(), "game1");
        EXPECT_EQ(LiveControllers(), 1);
        // The controller made at creation was gone before any frame, so only game 1 started.
        EXPECT_EQ(TestGame::started, std::vector<std::string>{"game1"});
        EXPECT_EQ(UserProgress::Current().CurrentGameId(), std::optional<std::string>("game1"));
        EXPECT_EQ(s.toggleStates(), (std::vector<bool>{false, true, false, false}));
    }
}

TEST_F(GameSelectorTest, PagingWrapsAroundBothWaysAndReplacesTheController) {
    Shell s = LoadShell(world.engine(), FreeGames(3));
    world.Step();
    // The Ref turns false once its controller is destroyed, so the check after the click shows
    // that the old game goes at once, without waiting for a frame.
    engine::Ref<game::BaseGameController> old(s.game());
    world.Log();

    s.next->Click();  // 1 -> 2
    EXPECT_FALSE(old);
    EXPECT_EQ(s.game()->name(), "game2");
    s.next->Click();  // 2 -> 0
    EXPECT_EQ(s.selector->CurrentGameIndex(), 0);
    EXPECT_EQ(s.game()->name(), "game0");
    EXPECT_EQ(s.toggleStates(), (std::vector<bool>{true, false, false}));
    // Next logs the index it leaves: 1 for the step to 2, then 2 for the wrap to 0.
    auto log = world.Log();
    EXPECT_TRUE(LogHas(log, "current 1"));
    EXPECT_TRUE(LogHas(log, "current 2"));

    s.previous->Click();  // 0 -> 2
    EXPECT_EQ(s.selector->CurrentGameIndex(), 2);
    EXPECT_EQ(s.game()->name(), "game2");
    s.previous->Click();  // 2 -> 1
    EXPECT_EQ(s.game()->name(), "game1");
    log = world.Log();
    // rfind limited to position 0 matches only at the start of a line. Paging back logs no index,
    // so the count is 0.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& l) { return l.rfind("current ", 0) == 0; }), 0);

    world.Step();
    EXPECT_EQ(LiveControllers(), 1);
    EXPECT_EQ(UserProgress::Current().CurrentGameId(), std::optional<std::string>("game1"));
}

TEST_F(GameSelectorTest, FreeGamePlaysAndLockedGameIsFrozenAndCovered) {
    Shell s = LoadShell(world.engine(),
                        {Preset("free0"), Preset("free1"), Preset("locked", {PriceType::Coins, 100})});
    world.Step();
    EXPECT_TRUE(s.selector->isGameAvailable);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_FALSE(s.fieldBlocker->activeSelf());
    EXPECT_TRUE(s.restart->object().activeSelf());
    EXPECT_FALSE(s.priceLabel->object().activeSelf());
    EXPECT_FALSE(s.monetize->object().activeSelf());

    // From index 1 this moves to the locked preset at 2. Ten steps follow so that the board
    // animation reaches its state although the time scale is 0.
    s.next->Click();
    world.Step(10);
    EXPECT_FALSE(s.selector->isGameAvailable);
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    EXPECT_TRUE(s.fieldBlocker->activeSelf());
    EXPECT_FALSE(s.restart->object().activeSelf());
    EXPECT_TRUE(s.priceLabel->object().activeSelf());
    EXPECT_TRUE(s.monetize->object().activeSelf());
    EXPECT_EQ(s.priceText->text, "100");
    EXPECT_TRUE(s.coinIcon->activeSelf());
    EXPECT_FALSE(s.adsIcon->activeSelf());
    EXPECT_EQ(BoardState(s), "Middle");
    // A locked game still starts up: it shows its board, frozen.
    EXPECT_EQ(TestGame::started.back(), "locked");
    EXPECT_FALSE(UserProgress::Current().IsItemPurchased("locked"));

    // Once bought, the same preset is available.
    UserProgress::Current().OnItemPurchased("locked");
    s.previous->Click();
    s.next->Click();
    EXPECT_TRUE(s.selector->isGameAvailable);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_FALSE(s.fieldBlocker->activeSelf());
}

TEST_F(GameSelectorTest, LockedGameWhoseRecordedProgressReachesItsPriceIsUnlockedWhileShown) {
    // Three recorded against a price of 3 is already enough, yet creation alone must not record
    // the purchase.
    UserProgress::Current().SetItemPurchaseProgress("video", 3);
    // Saved as current: creation shows it first, before the purchase is listened to.
    UserProgress::Current().SetCurrentGameId(std::string("video"));
    Shell s =
        LoadShell(world.engine(), {Preset("free0"), Preset("free1"), Preset("video", {PriceType::Ads, 3})});
    EXPECT_FALSE(UserProgress::Current().IsItemPurchased("video"));
    world.Step();

    int updates = 0;
    // Added after the start, so it counts just the one update raised when the click records the
    // purchase.
    UserProgress::Current().ProgressUpdate.Add([&] { ++updates; });
    s.next->Click();
    // The inner showing ran to completion inside the outer one; one controller remains.
    EXPECT_TRUE(UserProgress::Current().IsItemPurchased("video"));
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(s.selector->isGameAvailable);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_FALSE(s.fieldBlocker->activeSelf());
    EXPECT_TRUE(s.restart->object().activeSelf());
    EXPECT_FALSE(s.monetize->object().activeSelf());
    EXPECT_FALSE(s.priceLabel->object().activeSelf());
    EXPECT_EQ(s.game()->name(), "video");
    world.Step();
    EXPECT_EQ(LiveControllers(), 1);
    EXPECT_EQ(TestGame::started.back(), "video");
    // Its game over is listened to: the selector was subscribed by the inner showing.
    s.game()->EndGame();
    EXPECT_TRUE(s.gameOver->activeSelf());
}

TEST_F(GameSelectorTest, MinimizeFreezesAndMaximizeRestoresPlay) {
    Shell s = LoadShell(world.engine(), FreeGames(2));
    world.Step();
    s.selector->MinimizeCurrentGame(true);
    world.Step(10);
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    EXPECT_EQ(BoardState(s), "Small");
    EXPECT_FALSE(s.navigation->activeSelf());
    EXPECT_FALSE(s.restart->object().activeSelf());

    s.selector->MinimizeCurrentGame(false);
    world.Step(10);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_EQ(BoardState(s), "Big");
    EXPECT_TRUE(s.navigation->activeSelf());
    EXPECT_TRUE(s.restart->object().activeSelf());
    EXPECT_FALSE(s.fieldBlocker->activeSelf());
}

TEST_F(GameSelectorTest, MaximizingALockedGameKeepsItFrozenAndCovered) {
    Shell s = LoadShell(world.engine(), {Preset("free0"), Preset("locked", {PriceType::Coins, 5})});
    world.Step();
    s.selector->MinimizeCurrentGame(true);
    // No frame passes between the two calls. The maximized state must win, and for a locked game
    // that means Middle with the cover on, not Big.
    s.selector->MaximizeCurrentGame();
    world.Step(10);
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    EXPECT_EQ(BoardState(s), "Middle");
    EXPECT_TRUE(s.navigation->activeSelf());
    EXPECT_TRUE(s.fieldBlocker->activeSelf());
    EXPECT_FALSE(s.restart->object().activeSelf());
}

TEST_F(GameSelectorTest, AfterGameOverTheBoardStaysMiddleAndCovered) {
    Shell s = LoadShell(world.engine(), FreeGames(2));
    world.Step();
    world.Log();
    s.game()->EndGame();
    world.Step(10);
    EXPECT_TRUE(LogHas(world.Log(), "게임오버"));
    EXPECT_EQ(BoardState(s), "Middle");
    EXPECT_TRUE(s.fieldBlocker->activeSelf());
    EXPECT_FALSE(s.restart->object().activeSelf());
    EXPECT_TRUE(s.gameOver->activeSelf());
    EXPECT_TRUE(s.navigation->activeSelf());

    // Minimizing and maximizing again must not bring a finished game back into play.
    s.selector->MinimizeCurrentGame(true);
    s.selector->MaximizeCurrentGame();
    world.Step(10);
    EXPECT_EQ(BoardState(s), "Middle");
    EXPECT_TRUE(s.fieldBlocker->activeSelf());
    EXPECT_FALSE(s.restart->object().activeSelf());
    EXPECT_TRUE(s.gameOver->activeSelf());

    // Paging away and back starts the game afresh: its saved board was cleared.
    s.next->Click();
    EXPECT_FALSE(s.gameOver->activeSelf());
    s.previous->Click();
    world.Step();
    EXPECT_FALSE(s.game()->loadedSavedBoard);
    EXPECT_FALSE(s.fieldBlocker->activeSelf());
    EXPECT_TRUE(s.restart->object().activeSelf());
}

TEST_F(GameSelectorTest, KeyCAddsExactlyFiveHundredCoinsOnce) {
    Shell s = LoadShell(world.engine(), FreeGames(2));
    world.Step();
    // Starting from 7 tells adding 500 from setting 500, and the five extra steps would reveal a
    // key press handled more than once.
    UserProgress::Current().SetCoins(7);
    int updates = 0;
    UserProgress::Current().ProgressUpdate.Add([&] { ++updates; });
    world.PressKey(engine::Key::C);
    world.Step(5);
    EXPECT_EQ(UserProgress::Current().Coins(), 507);
    EXPECT_EQ(updates, 1);
    EXPECT_NE(world.prefs().GetString("UserProgress").find("\"coins\":507"), std::string::npos);
    EXPECT_EQ(s.coins->text, "507");
}

TEST_F(GameSelectorTest, KeyAWithCInOneFrameOnlyBuysTheShownGame) {
    Shell s = LoadShell(world.engine(), {Preset("free0"), Preset("locked", {PriceType::Coins, 50})});
    world.Step();
    ASSERT_FALSE(s.selector->isGameAvailable);
    // PushKey only queues, so both keys arrive in the same frame. A is served and C is dropped:
    // the balance stays 0, and the game priced at 50 is bought without coins.
    world.engine().PushKey(engine::Key::A);
    world.engine().PushKey(engine::Key::C);
    world.Step();
    EXPECT_EQ(UserProgress::Current().Coins(), 0);
    EXPECT_TRUE(UserProgress::Current().IsItemPurchased("locked"));
    EXPECT_TRUE(s.selector->isGameAvailable);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

TEST_F(GameSelectorTest, KeyFCompletesThePurchaseOnTheMonetizeButtonObject) {
    Shell s = LoadShell(world.engine(), {Preset("free0"), Preset("locked", {PriceType::Ads, 1})});
    world.Step();
    int completions = 0;
    s.monetize->PurchaseComplete.Add([&] { ++completions; });
    world.PressKey(engine::Key::F);
    EXPECT_EQ(completions, 1);
    // Here the selector's own purchase group bears the name, so the shown game is bought.
    EXPECT_TRUE(UserProgress::Current().IsItemPurchased("locked"));
}

TEST_F(GameSelectorTest, RewardedVideoForTheGameBuysTheShownGame) {
    Shell s = LoadShell(world.engine(), {Preset("free0"), Preset("locked", {PriceType::Ads, 2})});
    world.Step();
    // One reward is enough here: it records the purchase although the price is 2 and no progress
    // is stored.
    engine::Find("GameSelector")->GetComponent<GameSelector>()->reward_purchaseGame();
    EXPECT_TRUE(UserProgress::Current().IsItemPurchased("locked"));
    EXPECT_TRUE(s.selector->isGameAvailable);
    // Bought again: listed twice, still available.
    s.selector->reward_purchaseGame();
    EXPECT_TRUE(s.selector->isGameAvailable);
    EXPECT_NE(world.prefs().GetString("UserProgress").find(R"("purchasedItems":["locked","locked"])"),
              std::string::npos);
}

TEST_F(GameSelectorTest, ShortCarouselsDoNotReachPastTheirEnd) {
    {
        // With one preset there is no game 1 to start on, so game 0 is shown. Next wraps from 0 to
        // 0 but still replaces the controller, which the Ref reveals.
        Shell s = LoadShell(world.engine(), FreeGames(1));
        world.Step();
        ASSERT_NE(s.game(), nullptr);
        EXPECT_EQ(s.game()->name(), "game0");
        engine::Ref<game::BaseGameController> first(s.game());
        s.next->Click();
        EXPECT_FALSE(first);
        EXPECT_EQ(s.game()->name(), "game0");
        s.previous->Click();
        EXPECT_EQ(s.selector->CurrentGameIndex(), 0);
    }
    // Loaded into the same world after the first shell, so the final count of 0 also shows that
    // the earlier controller is gone. With no presets the clicks must do nothing.
    Shell empty = LoadShell(world.engine(), {});
    world.Step();
    EXPECT_EQ(empty.game(), nullptr);
    empty.next->Click();
    empty.previous->Click();
    EXPECT_EQ(LiveControllers(), 0);
}
