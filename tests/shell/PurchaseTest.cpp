#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/Log.hpp"
#include "engine/Time.hpp"
#include "records/UserProgress.hpp"
#include "support/ShellScene.hpp"
#include "support/TestWorld.hpp"
#include "ui/ScoreReporter.hpp"

using namespace shell_test;
using game::MonetizeButton;
using game::Price;
using game::PriceType;
using game::UserProgress;

namespace {

// A purchase group on its own, as the theme panel holds one.
struct Group {
    MonetizeButton* button;
    engine::Object* buy;
    engine::Object* watchAds;
    engine::Object* getCoins;
    engine::Object* loading;
    // Reads each object's own flag, so the result does not change when the whole group is switched
    // off. The order is fixed, which lets tests compare lists.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        if (buy->activeSelf()) out.push_back("buy");
        if (watchAds->activeSelf()) out.push_back("watchAds");
        if (getCoins->activeSelf()) out.push_back("getCoins");
        if (loading->activeSelf()) out.push_back("loading");
        return out;
    }
};

Group MakeGroup() {
    // The MonetizeButton is added before its children exist, so its fields are filled in before
    // EndBuild ends the build.
    engine::Engine::Current().BeginBuild();
    engine::Object* root = engine::CreateObject("Offer");
    Group g{root->AddComponent<MonetizeButton>(), nullptr, nullptr, nullptr, nullptr};
    auto button = [root](const char* name) {
        engine::Object* o = engine::CreateObject(name, root);
        o->AddComponent<engine::Button>();
        return o;
    };
    g.buy = button("Buy");
    g.watchAds = button("WatchAds");
    g.getCoins = button("GetCoins");
    g.loading = engine::CreateObject("Loading", root);
    g.button->buy = g.buy->GetComponent<engine::Button>();
    g.button->watchAds = g.watchAds->GetComponent<engine::Button>();
    g.button->getCoins = g.getCoins->GetComponent<engine::Button>();
    g.button->loading = g.loading;
    engine::Engine::Current().EndBuild();
    return g;
}

class PurchaseTest : public ::testing::Test {
  protected:
    void SetUp() override { TestGame::started.clear(); }
    testing_support::TestWorld world;
};

// Being a component lets it sit on the service object, and being a ScoreReporter lets the counters
// report to it. Scores are kept in order of arrival.
class FakeReporter : public engine::Component, public game::ScoreReporter {
  public:
    std::vector<int> reported;
    void reportScore(int score) override { reported.push_back(score); }
};

}  // namespace

TEST_F(PurchaseTest, ButtonShownFollowsPriceTypeAndCoins) {
    // Covers the edge of affordability: 100 coins for a price of 100 give buy, 99 give getCoins. A
    // type outside the expected values shows no button and logs the bare amount.
    struct Case {
        Price price;
        int coins;
        std::vector<std::string> shown;
        const char* typeLog;
    } cases[] = {
        {{PriceType::Coins, 100}, 100, {"buy"}, "프라이스타입 Coins100"},
        {{PriceType::Coins, 100}, 99, {"getCoins"}, "프라이스타입 Coins100"},
        {{PriceType::Coins, 0}, 0, {"buy"}, "프라이스타입 Coins0"},
        {{PriceType::Ads, 3}, 0, {"watchAds"}, "프라이스타입 Ads3"},
        {{static_cast<PriceType>(7), 3}, 1000, {}, "프라이스타입 3"},
    };
    Group g = MakeGroup();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeLog);
        UserProgress::Current().SetCoins(c.coins);
        // Switched on beforehand, so each case proves that the refresh turns it off.
        g.loading->SetActive(true);
        // Setting the balance can refresh the offer and log by itself, so the log is emptied
        // afterwards.
        world.Log();
        g.button->Item = "theme";
        g.button->Price = c.price;
        g.button->UpdateButtons();
        EXPECT_EQ(g.shown(), c.shown);
        EXPECT_EQ(world.Log(), (std::vector<std::string>{"업데이트 버튼", c.typeLog}));
    }
}

TEST_F(PurchaseTest, OfferCompletesAtOnceOnlyWhenRecordedProgressReachesThePrice) {
    // Completion needs recorded progress of at least the price: 2 of 3 is short, 3 of 3 and 5 of 3
    // complete. Progress counts for a Coins price too, and a price of 0 or -2 is met with nothing
    // recorded.
    struct Case {
        int recorded;
        Price price;
        int completions;
    } cases[] = {
        {0, {PriceType::Ads, 3}, 0},   {2, {PriceType::Ads, 3}, 0},   {3, {PriceType::Ads, 3}, 1},
        {5, {PriceType::Coins, 3}, 1}, {0, {PriceType::Coins, 0}, 1}, {0, {PriceType::Coins, -2}, 1},
    };
    Group g = MakeGroup();
    int completions = 0;
    g.button->PurchaseComplete.Add([&] { ++completions; });
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // A fresh name per case keeps out the progress stored by earlier ones.
        const std::string item = "item" + std::to_string(n++);
        if (c.recorded) UserProgress::Current().SetItemPurchaseProgress(item, c.recorded);
        completions = 0;
        g.button->SetPrice(item, c.price);
        EXPECT_EQ(completions, c.completions);
        EXPECT_EQ(g.button->PurchaseProgress(), c.recorded);
        EXPECT_FALSE(UserProgress::Current().IsItemPurchased(item));  // the owner records it
    }
}

TEST_F(PurchaseTest, WatchAdsOnlyLogsAndTheVideoRewardCompletes) {
    Group g = MakeGroup();
    int completions = 0;
    g.button->PurchaseComplete.Add([&] { ++completions; });
    g.button->SetPrice("theme", {PriceType::Ads, 3});
    world.Log();
    g.button->OnWatchAdsClick();
    g.button->OnGetCoinsClick();
    EXPECT_EQ(world.Log(), std::vector<std::string>{"리워드버튼"});
    EXPECT_EQ(completions, 0);
    g.button->reward_themePurchase();
    EXPECT_EQ(completions, 1);
    // Re-enabling refreshes the buttons.
    g.buy->SetActive(true);
    // The buy button was just turned on against the Ads price, so only a refresh on enabling can
    // remove it from the list.
    g.button->object().SetActive(false);
    g.button->object().SetActive(true);
    EXPECT_EQ(g.shown(), std::vector<std::string>{"watchAds"});
}

TEST_F(PurchaseTest, BuyingAGameWithExactCoinsPaysRecordsAndUnlocksIt) {
    Shell s = LoadShell(world.engine(), {Preset("free0"), Preset("locked", {PriceType::Coins, 100})});
    world.Step();
    ASSERT_FALSE(s.selector->isGameAvailable);
    EXPECT_FALSE(s.buy->object().activeSelf());
    EXPECT_TRUE(s.getCoins->object().activeSelf());

    // Exactly the price, so the balance must end at 0. Paging away and back shows the offer again
    // with the new balance.
    UserProgress::Current().SetCoins(100);
    s.previous->Click();
    s.next->Click();
    EXPECT_TRUE(s.buy->object().activeSelf());
    EXPECT_FALSE(s.getCoins->object().activeSelf());
    world.Step();
    EXPECT_EQ(s.coins->text, "100");

    int updates = 0;
    UserProgress::Current().ProgressUpdate.Add([&] { ++updates; });
    world.Log();
    s.buy->Click();
    EXPECT_EQ(updates, 2);  // the coins, then the bought game
    EXPECT_EQ(world.Log().front(), "온바이클릭");
    EXPECT_EQ(UserProgress::Current().Coins(), 0);
    EXPECT_TRUE(UserProgress::Current().IsItemPurchased("locked"));
    EXPECT_EQ(s.coins->text, "0");
    EXPECT_TRUE(s.selector->isGameAvailable);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_FALSE(s.monetize->object().activeSelf());
    EXPECT_FALSE(s.fieldBlocker->activeSelf());
    EXPECT_NE(world.prefs().GetString("UserProgress").find(R"("coins":0,"purchasedItems":["locked"])"),
              std::string::npos);
}

// The offer follows the balance while it is shown: key C's 500 coins turn GET COINS into the
// buy button at once, and spending them turns it back, without paging away and back.
TEST_F(PurchaseTest, OfferFollowsTheBalanceWhileShown) {
    Shell s = LoadShell(world.engine(), {Preset("free0"), Preset("locked", {PriceType::Coins, 150})});
    world.Step();
    ASSERT_FALSE(s.selector->isGameAvailable);
    ASSERT_TRUE(s.getCoins->object().activeSelf());

    world.PressKey(engine::Key::C);
    EXPECT_EQ(UserProgress::Current().Coins(), 500);
    EXPECT_TRUE(s.buy->object().activeSelf());
    EXPECT_FALSE(s.getCoins->object().activeSelf());

    // The price is 150, so 149 is the last balance that falls short and 150 the first that buys.
    struct Step {
        int coins;
        const char* shown;
    } steps[] = {{149, "getCoins"}, {150, "buy"}, {0, "getCoins"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.coins);
        UserProgress::Current().SetCoins(step.coins);
        EXPECT_EQ(s.buy->object().activeSelf(), std::string(step.shown) == "buy");
        EXPECT_EQ(s.getCoins->object().activeSelf(), std::string(step.shown) == "getCoins");
    }

    // A group that is not shown waits for its next enable.
    Group hidden = MakeGroup();
    // The balance is 0 after the last step, so the group starts on getCoins. It is switched off
    // before the coins arrive, and only enabling it again brings buy.
    hidden.button->SetPrice("theme", {PriceType::Coins, 100});
    hidden.button->object().SetActive(false);
    UserProgress::Current().SetCoins(100);
    EXPECT_EQ(hidden.shown(), std::vector<std::string>{"getCoins"});
    hidden.button->object().SetActive(true);
    EXPECT_EQ(hidden.shown(), std::vector<std::string>{"buy"});
}

TEST_F(PurchaseTest, PriceLabelShowsWhatIsLeftToPayAndTheRightIcon) {
    Shell s = LoadShell(world.engine(), {Preset("free0"), Preset("video", {PriceType::Ads, 3})});
    world.Step();
    EXPECT_EQ(s.priceText->text, "3");
    EXPECT_TRUE(s.adsIcon->activeSelf());
    EXPECT_FALSE(s.coinIcon->activeSelf());
    UserProgress::Current().SetItemPurchaseProgress("video", 1);  // refreshed on the update
    // One of three is recorded, so 3 - 1 = 2 are left.
    EXPECT_EQ(s.priceText->text, "2");
    s.priceLabel->SetPrice("other", {PriceType::Coins, 40});
    EXPECT_EQ(s.priceText->text, "40");
    EXPECT_TRUE(s.coinIcon->activeSelf());
    EXPECT_FALSE(s.adsIcon->activeSelf());
    // What is left to pay stops at the int limits.
    UserProgress::Current().SetItemPurchaseProgress("other", INT_MIN);
    // 40 minus INT_MIN is larger than an int can hold, so the label stops at the maximum.
    EXPECT_EQ(s.priceText->text, "2147483647");
    s.priceLabel->SetPrice("other", {PriceType::Coins, -2});
    UserProgress::Current().SetItemPurchaseProgress("other", INT_MAX);
    // -2 minus INT_MAX is -2147483649, one below the smallest int, so the label stops at the
    // minimum.
    EXPECT_EQ(s.priceText->text, "-2147483648");
}

TEST_F(PurchaseTest, ScoreCountersFollowTheCurrentGameAndReportTheTopScore) {
    engine::Object* services = engine::CreateObject("serviceManager");
    auto* reporter = services->AddComponent<FakeReporter>();
    // Keeps the service object through the loading of the shell, so the counters still find the
    // reporter there.
    engine::DontDestroyOnLoad(services);
    Shell s = LoadShell(world.engine(), {Preset("game0"), Preset("game1"), Preset("game2")});
    world.Step();
    TestGame* first = s.game();
    ASSERT_NE(first, nullptr);
    // Showing the game may already have reported, so reports are counted from here.
    reporter->reported.clear();
    world.Log();

    // Raises score and top score to 30; the lower score of 10 then leaves the top at 30. Two
    // changes times two counters give four reports of 30.
    first->AddScore(30);
    first->state->SetScore(10);  // below the top score
    EXPECT_EQ(s.score->text, "10");
    EXPECT_EQ(s.topScore->text, "30");
    // Both counters report the top score on every change.
    EXPECT_EQ(reporter->reported, (std::vector<int>{30, 30, 30, 30}));
    EXPECT_TRUE(engine::Log::Contains("탑스코어 : 30"));

    // Keeps the first game's record beyond its controller, which paging replaces. Changing it
    // later must not reach the counters, which by then follow the second game.
    auto oldRecord = first->state;
    s.next->Click();
    world.Step();
    EXPECT_EQ(s.score->text, "0");
    EXPECT_EQ(s.topScore->text, "0");
    reporter->reported.clear();
    oldRecord->SetScore(99);
    EXPECT_EQ(s.score->text, "0");
    EXPECT_EQ(s.topScore->text, "0");
    EXPECT_TRUE(reporter->reported.empty());
    s.game()->AddScore(4);
    EXPECT_EQ(s.score->text, "4");
    EXPECT_EQ(reporter->reported, (std::vector<int>{4, 4}));

    // Back to the first game: its record is found in the cache, with the score set meanwhile.
    s.previous->Click();
    world.Step();
    EXPECT_EQ(s.score->text, "99");
    EXPECT_EQ(s.topScore->text, "99");
}

TEST_F(PurchaseTest, ScoreCountersWorkWithoutTheServices) {
    Shell s = LoadShell(world.engine(), {Preset("game0"), Preset("game1")});
    world.Step();
    s.game()->AddScore(8);
    EXPECT_EQ(s.score->text, "8");
    EXPECT_TRUE(engine::Log::Contains("탑스코어 : 8"));
    // A service object without a games-service component is passed over too.
    engine::CreateObject("serviceManager");
    // 8 + 1 = 9: the counters go on working although the object with the service's name has
    // nothing to report to.
    s.game()->AddScore(1);
    EXPECT_EQ(s.topScore->text, "9");
}
