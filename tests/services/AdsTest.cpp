// The advertising service against the real scene, with the stand-in networks tuned short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Cursor.hpp"
#include "engine/Prefs.hpp"
#include "engine/Time.hpp"
#include "records/GameState.hpp"
#include "records/UserProgress.hpp"
#include "sdk/Ads.hpp"
#include "sdk/Settings.hpp"
#include "services/adControl.hpp"
#include "shell/AdService.hpp"
#include "shell/GameSelector.hpp"
#include "support/ServicesWorld.hpp"
#include "ui/Closable.hpp"
#include "ui/MonetizeButton.hpp"
#include "ui/Notice.hpp"

using game::UserProgress;
using services_test::ServicesWorld;

namespace {

// Looks for a whole line, not for a part of one.
bool Contains(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// What every game over does after its panel (the board frame's own tests hold that it asks).
void GameOver() { engine::Find("serviceManager")->GetComponent<game::AdService>()->ShowInterstitial(); }

TEST(Ads, SevenGameOversShowOneInterstitialAtTheSeventh) {
    ServicesWorld w;
    w.Start();
    w.RunFor(1);
    // Collects the rounds instead of checking each one, so a failure shows the whole rhythm at
    // once.
    std::vector<int> shownAt;
    for (int i = 1; i <= 14; ++i) {
        // Asks for an ad each time; whether one appears is up to the service, which counts the
        // requests.
        GameOver();
        w.Step(1);
        if (w.Shown("interstitialAd")) {
            shownAt.push_back(i);
            EXPECT_EQ(engine::Time::timeScale(), 0.f) << "the game waits under the ad";
            w.TapObject("interstitialClose");
            EXPECT_FALSE(w.Shown("interstitialAd"));
            EXPECT_EQ(engine::Time::timeScale(), 1.f) << "the game runs again after the ad";
            w.RunFor(1);  // a fresh one loads
        }
    }
    // The second ad at 14 shows that the count starts over after an ad and that a new one was
    // loaded in the meantime.
    EXPECT_EQ(shownAt, (std::vector<int>{7, 14}));
    const auto log = w.Log();
    EXPECT_TRUE(Contains(log, "HandleAdClosed event received"));
    // Logged for each request, with or without an ad on the screen.
    EXPECT_EQ(std::count(log.begin(), log.end(), "전면광고 입력"), 14);
}

TEST(Ads, NoAdsShowsNoBannerNorInterstitialButRewardedVideosStillPay) {
    ServicesWorld w;
    // Stored before Start, so the setting is already there when the service comes up and the
    // banner is never shown.
    engine::Prefs::SetInt("noAds", 1);
    w.Start();
    w.RunFor(1);
    EXPECT_FALSE(w.Shown("banner"));
    // Seven is the number of requests that would bring the interstitial if ads were on.
    for (int i = 0; i < 7; ++i) GameOver();
    w.Step(1);
    EXPECT_FALSE(w.Shown("interstitialAd"));
    EXPECT_FALSE(w.Shown("videoAd")) << "no fallback interstitial either";

    w.Basic()->viewRewardVideo(2);
    ASSERT_TRUE(w.Shown("rewardedVideo"));
    // Longer than the one-second video. The coins are there as soon as it has run through, without
    // closing it.
    w.RunFor(1.2f);
    EXPECT_EQ(UserProgress::Current().Coins(), 40);
}

TEST(Ads, WithAdsTheBannerHasItsOwnStripUnderEveryButtonAndBoard) {
    ServicesWorld w;
    w.Start();
    w.RunFor(1);
    ASSERT_TRUE(w.Shown("banner"));
    // The strip reaches from the bottom of the screen up to this height; anything below it would
    // lie under the banner.
    const float top = sdk::kBannerStripHeight;
    for (int page = 0; page < 3; ++page) {
        std::vector<engine::Button*> buttons;
        // The banner is left out because its own parts belong inside the strip.
        for (auto& root : w.engine().roots())
            if (root->name() != "banner") root->GetComponentsInChildren<engine::Button>(buttons);
        ASSERT_FALSE(buttons.empty());
        for (auto* b : buttons) {
            const auto corners = b->rect().worldCorners();
            EXPECT_GE(corners[0].y, top) << b->object().name() << " on page " << page;
        }
        auto* game = w.Selector()->CurrentGame();
        const auto size = game->BoardSize();
        float lowest = 1e9f;
        for (int x = 0; x < size.x; ++x)
            for (int y = 0; y < size.y; ++y)
                if (auto p = game->CellScreenPosition({x, y})) lowest = std::min(lowest, p->y);
        // The distance between the centres of two cells, one above the other, gives the cell
        // height on the screen, whatever the board's scale.
        const float cell =
            std::abs(game->CellScreenPosition({0, 1})->y - game->CellScreenPosition({0, 0})->y);
        // The positions are cell centres, so half a cell is taken off to get the board's lower
        // edge.
        EXPECT_GE(lowest - cell / 2, top) << "board of page " << page;
        w.TapObject("next");
    }
}

struct RewardCase {
    const char* name;
    // Tells the service what the video pays: 2 gives 40 coins, 0 unlocks the game on show, and 7
    // is known to nobody and pays nothing.
    int code;
    int coins;         // after the video
    bool hexUnlocked;  // the locked game shown
};

class RewardCodes : public ::testing::TestWithParam<RewardCase> {};

// Follows one video from request to close for each code. The checks run two seconds after the
// close, so a reward granted again on closing would show in the coins.
TEST_P(RewardCodes, AFinishedVideoGrantsItsCodeOnce) {
    const RewardCase c = GetParam();
    ServicesWorld w;
    w.Start();
    w.TapObject("previous");  // the hex game, locked for 150 coins
    // Guards the starting point: with the game already open, the unlocking case would pass without
    // any reward.
    ASSERT_FALSE(w.Selector()->isGameAvailable);
    w.RunFor(1);
    w.Basic()->viewRewardVideo(c.code);
    ASSERT_TRUE(w.Shown("rewardedVideo"));
    w.RunFor(1.2f);
    EXPECT_EQ(engine::Time::timeScale(), 0.f) << "still paused until the video is closed";
    w.TapObject("rewardedVideoClose");
    w.RunFor(2);
    EXPECT_EQ(UserProgress::Current().Coins(), c.coins);
    EXPECT_EQ(w.Selector()->isGameAvailable, c.hexUnlocked);
    EXPECT_EQ(UserProgress::Current().IsItemPurchased("hex"), c.hexUnlocked);
    // A locked game holds the time scale at 0 on its own account, so closing the video brings back
    // 1 only where the reward opened the game.
    EXPECT_EQ(engine::Time::timeScale(), c.hexUnlocked ? 1.f : 0.f) << "the shown game's own time scale";
    EXPECT_EQ(w.Ads()->rewardNum, c.code) << "the code stays until a new one is set";
    EXPECT_FALSE(w.Shown("notice/Plate")) << "a watched video says nothing";
}

// The case names become the end of the test names, so a failure reads "coins" or "unknown" instead
// of a number.
INSTANTIATE_TEST_SUITE_P(Ads, RewardCodes,
                         ::testing::Values(RewardCase{"coins", 2, 40, false}, RewardCase{"game", 0, 0, true},
                                           RewardCase{"unknown", 7, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Ads, ThemeRewardReachesTheActiveMonetizeButtonOnly) {
    ServicesWorld w;
    // Without the game scene the button created below is the only theme offer that can receive the
    // reward.
    w.BuildServicesOnly();
    engine::Object* offer = engine::CreateObject("MonetizeButton");
    auto* group = offer->AddComponent<game::MonetizeButton>();
    int completed = 0;
    group->PurchaseComplete.Add([&] { ++completed; });
    w.RunFor(1);

    w.Basic()->viewRewardVideo(1);
    w.RunFor(1.2f);
    w.TapObject("rewardedVideoClose");
    EXPECT_EQ(completed, 1);

    // Only the offer is switched off; the service, the code and the video are the same as in the
    // first half.
    offer->SetActive(false);  // the theme panel is closed: nothing to buy
    w.RunFor(1);
    w.Basic()->viewRewardVideo(1);
    w.RunFor(1.2f);
    // The reward is dropped and logged. It is not kept for an offer that opens later.
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(Contains(w.Log(), "theme reward lost: no theme offer open"));
}

TEST(Ads, AVideoClosedEarlyGrantsNothingAndANewOneLoads) {
    ServicesWorld w;
    w.Start();
    w.RunFor(1);
    w.Basic()->viewRewardVideo(2);
    // Half of the one-second video, so the close below comes before the reward is earned.
    w.RunFor(0.5f);
    w.TapObject("rewardedVideoVisit");  // leaves for the advertiser's page and comes back
    EXPECT_EQ(w.urls, (std::vector<std::string>{"https://example.org/stand-in-advertiser"}));
    game::Closable::CloseTop();  // what Escape does
    EXPECT_FALSE(w.Shown("rewardedVideo"));
    // The player reads that nothing was given, for a few seconds.
    ASSERT_TRUE(w.Shown("notice/Plate"));
    EXPECT_EQ(w.engine().Find("notice/Plate/Text")->GetComponent<engine::Text>()->text, "Video closed early");
    EXPECT_EQ(w.engine().Find("notice/Plate/Detail")->GetComponent<engine::Text>()->text,
              "No reward was given");
    // Half a second before the notice is due to end it must still be there; the further second
    // takes it half a second past the end.
    w.RunFor(game::Notice::kSeconds - 0.5f);
    EXPECT_TRUE(w.Shown("notice/Plate"));
    w.RunFor(1);
    EXPECT_FALSE(w.Shown("notice/Plate"));
    EXPECT_EQ(UserProgress::Current().Coins(), 0);
    const auto log = w.Log();
    EXPECT_TRUE(Contains(log, "OnAdLeavingApplication"));
    EXPECT_TRUE(Contains(log, "OnAdClosed"));
    EXPECT_FALSE(Contains(log, "OnAdRewarded"));
    // Closing must start the next load by itself, even when nothing was earned.
    EXPECT_TRUE(sdk::RewardedVideo::Instance().IsLoaded());
}

TEST(Ads, WithoutAMainVideoTheSecondNetworkServesIt) {
    ServicesWorld w;
    // Set before Start, so that the very first load of the main network fails and the request has
    // to go to the second one.
    sdk::Settings::Current().adFail = true;
    w.Start();
    w.RunFor(1);
    EXPECT_TRUE(Contains(w.Log(), "OnAdFailedToLoad"));

    // Watched to the end: rewarded.
    w.Basic()->viewRewardVideo(2);
    ASSERT_TRUE(w.Shown("videoAd"));
    w.RunFor(1.2f);
    w.TapObject("videoAdClose");
    EXPECT_EQ(UserProgress::Current().Coins(), 40);
    EXPECT_FALSE(w.Shown("notice/Plate"));
    auto log = w.Log();
    EXPECT_TRUE(Contains(log, "Ad is Not Loaded"));
    EXPECT_TRUE(Contains(log, "The ad was successfully shown."));

    // Skipped: nothing.
    w.Basic()->viewRewardVideo(2);
    // Closed at 0.3 s, well short of the end: the coins stay at the 40 from the first video.
    w.RunFor(0.3f);
    w.TapObject("videoAdClose");
    EXPECT_EQ(UserProgress::Current().Coins(), 40);
    EXPECT_TRUE(Contains(w.Log(), "The ad was skipped before reaching the end."));
    EXPECT_TRUE(w.Shown("notice/Plate"));
    EXPECT_EQ(w.engine().Find("notice/Plate/Text")->GetComponent<engine::Text>()->text, "Video closed early");
    EXPECT_EQ(w.engine().Find("notice/Plate/Detail")->GetComponent<engine::Text>()->text,
              "No reward was given");

    // Neither network: nothing shown, the second one started again.
    sdk::Settings::Current().videoAdsFail = true;
    w.Basic()->viewRewardVideo(2);
    EXPECT_FALSE(w.Shown("videoAd"));
    log = w.Log();
    EXPECT_TRUE(Contains(log, "AD FAIL"));
    EXPECT_TRUE(Contains(log, "video ads stand-in: initialised for game 1000001"));
    EXPECT_EQ(UserProgress::Current().Coins(), 40);
}

// Failures follow a fixed pattern and not chance: at a rate of 0.5 every second load is filled,
// beginning with a failure, which makes the result repeatable.
TEST(Ads, FillRateSpreadsFailuresEvenly) {
    ServicesWorld w;
    w.BuildServicesOnly();
    sdk::Settings::Current().adFillRate = 0.5;
    std::string why;
    std::vector<bool> fills;
    for (int i = 0; i < 6; ++i) fills.push_back(sdk::NextLoadFills(why));
    EXPECT_EQ(fills, (std::vector<bool>{false, true, false, true, false, true}));
    // The last of the six loads was filled, yet the text is still there: a filled load leaves the
    // reason untouched, so it means something only after a failure.
    EXPECT_EQ(why, "No fill");
}

TEST(Ads, TheSecondCopyOfTheServiceRemovesItselfOnReload) {
    ServicesWorld w;
    w.Start();
    w.RunFor(1);
    game::adControl* first = w.Ads();
    // Marks the running service, so that a fresh copy, or one that was reset, would be noticed.
    first->adCount = 5;
    w.engine().LoadSceneNow("Main");
    // One frame lets the copy brought by the reloaded scene take itself away.
    w.Step(1);
    // The older object must be the one that stays, since it holds the counter.
    EXPECT_EQ(w.Ads(), first);
    EXPECT_EQ(w.Ads()->adCount, 5) << "the counter runs on across restarts in one run";
    int copies = 0;
    // Removed objects may still be listed among the roots, so only living ones are counted.
    for (auto& r : w.engine().roots()) copies += r->alive() && r->name() == "serviceManager";
    EXPECT_EQ(copies, 1);
}

TEST(Ads, DataResetStartsFromEmptyProgress) {
    ServicesWorld w;
    // Both values must be in the store before Start; the reset then has something to delete.
    engine::Prefs::SetString("UserProgress", R"({"coins":99})");
    engine::Prefs::SetInt("tutorialOn", 1);
    w.settings().dataReset = true;
    // The tutorial is normally skipped in these tests; here it has to be able to open, because its
    // appearance proves that its key is gone.
    w.Start(/*skipTutorial=*/false);
    EXPECT_EQ(UserProgress::Current().Coins(), 0);
    EXPECT_TRUE(w.Shown("tutorialGroup")) << "the reset deleted tutorialOn too";
}

TEST(Ads, KeyCTogglesTheCursor) {
    ServicesWorld w;
    w.Start();
    ASSERT_TRUE(engine::Cursor::visible());
    w.PressKey(engine::Key::C);
    EXPECT_FALSE(engine::Cursor::visible());
    w.PressKey(engine::Key::C);
    EXPECT_TRUE(engine::Cursor::visible());
}

}  // namespace

namespace {

// Reads the labels from the draw commands, so the tests see what reaches the screen and not what
// an object has stored.
std::vector<std::string> Texts(const engine::DisplayList& list) {
    std::vector<std::string> out;
    for (auto& c : list.commands)
        if (c.kind == engine::DrawKind::Text) out.push_back(c.text);
    return out;
}

TEST(Ads, TheVideoKeepsTheWindowLoopDrawingItsCountdownThenLetsItSleep) {
    ServicesWorld w;
    sdk::Settings::Current().videoSeconds = 2;
    w.Start();
    // An engine that was already busy would make the checks in the loop below pass for the wrong
    // reason.
    ASSERT_TRUE(w.RunUntilIdle(5)) << "nothing runs before the video";
    w.Basic()->viewRewardVideo(2);
    std::vector<std::string> seen;
    // Two seconds are about 120 frames; 150 leaves some room and still ends the loop if the
    // countdown stalls.
    for (int frame = 0; frame < 150; ++frame) {
        // A label is added only when it differs from the last one, so a text drawn on sixty frames
        // counts once.
        for (auto& t : Texts(w.engine().Draw()))
            if (t.rfind("Reward ", 0) == 0 && (seen.empty() || seen.back() != t)) seen.push_back(t);
        // Leaves before the busy check, because nothing has to move any more once the last label
        // is drawn.
        if (seen.size() == 3) break;
        ASSERT_TRUE(w.engine().Busy()) << "the countdown runs, frame " << frame;
        w.Step(1);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Reward in 2 s", "Reward in 1 s", "Reward earned"}));
    w.TapObject("rewardedVideoClose");
    EXPECT_TRUE(w.RunUntilIdle(5)) << "the loop may sleep once the video is closed and reloaded";
}

}  // namespace

namespace {

// Three free cells on the bottom row, no two equal neighbours: moving the brick at (3, 0)
// left and dropping the three previews fills the board without a merge.
std::vector<std::int32_t> OneMoveFromFull() {
    std::vector<std::int32_t> f;
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y) f.push_back(y == 0 && x < 3 ? 0 : 16 << ((x + 2 * y) % 4));
    return f;
}

TEST(Ads, SevenRealGameOversInOneRunShowTheInterstitialAtTheSeventh) {
    ServicesWorld w;
    w.Start();
    std::vector<int> shownAt;
    for (int round = 1; round <= 7; ++round) {
        // Written into the saved state before the restart, because the reload reads the board from
        // there.
        UserProgress::Current().GetGameState<game::GameState>("path")->SetField(OneMoveFromFull());
        w.Restart();  // the restart button's reload: the path game restores that board
        auto* game = w.Selector()->CurrentGame();
        // Selects the brick at the end of the gap; the second tap moves it one cell left, so the
        // empty cells are then (0, 0), (1, 0) and (3, 0).
        w.Tap(*game->CellScreenPosition({3, 0}));
        w.Tap(*game->CellScreenPosition({2, 0}));
        // Time for the move, the three drops one after another and the game-over panel.
        w.RunFor(4);
        // A round that does not end would shift the count, so the test stops here and names the
        // round.
        ASSERT_TRUE(w.Shown("gameOver")) << "round " << round;
        if (w.Shown("interstitialAd")) {
            shownAt.push_back(round);
            w.TapObject("interstitialClose");
        }
    }
    // Each round reloads the scene, so the seventh can only be reached if the count outlives the
    // reload.
    EXPECT_EQ(shownAt, std::vector<int>{7});
}

}  // namespace

namespace {

TEST(Ads, TestRequestsNameTheSimulatorAndTheDeviceAndTheBannerHidesOnRequest) {
    ServicesWorld w;
    w.BuildServicesOnly();
    game::adControl* ads = w.Ads();
    ads->isTest = true;
    ads->deviceId = "device-7";
    // Called directly, as if a video had just been closed, since closing is what starts the next
    // load.
    ads->OnAdClosed();  // reloads with the test request
    EXPECT_EQ(sdk::RewardedVideo::Instance().LastTestDevices(),
              (std::vector<std::string>{"SIMULATOR", "device-7"}));
    ads->deviceId = "";
    // Reading the log also empties it; what came before must not mix with the single line expected
    // below.
    w.Log();
    ads->LoadReward();
    // Without a device id the list is empty altogether: the simulator is not named either,
    // although isTest is still set.
    EXPECT_TRUE(sdk::RewardedVideo::Instance().LastTestDevices().empty());
    EXPECT_EQ(w.Log(), std::vector<std::string>{""}) << "an empty device id logs an empty line";

    w.RunFor(1);
    ASSERT_TRUE(w.Shown("banner"));
    ads->HideBanner();
    EXPECT_FALSE(w.Shown("banner"));
    ads->ShowBanner();
    EXPECT_TRUE(w.Shown("banner"));
}

}  // namespace

namespace {

// The desktop loop steps only while the engine is busy, then sleeps until input: every
// step of a purchase by video must keep the frames coming by itself.
TEST(Ads, APurchaseByVideoRunsThroughInTheWindowLoop) {
    ServicesWorld w;
    w.Start();
    // Steps only while the engine asks for frames, with 600 as the limit. Unlike RunFor, it stops
    // where the real loop would fall asleep, so a step that forgets to ask for frames leaves the
    // purchase hanging.
    w.StepWhileBusy(600);
    ASSERT_FALSE(w.engine().Busy());
    w.TapObject("next");  // the video-priced game
    w.StepWhileBusy(600);
    ASSERT_TRUE(w.Shown("gamePurchase/watchAds"));
    w.TapObject("gamePurchase/watchAds");
    // The countdown must keep the engine busy with no input. One second is about 60 frames, and 55
    // leaves some slack.
    const int frames = w.StepWhileBusy(600);
    EXPECT_GE(frames, 55) << "the one-second countdown ran to its end";
    // The game is bought when the countdown ends, while the video is still open.
    EXPECT_TRUE(UserProgress::Current().IsItemPurchased("tap"));
    engine::Object* close = w.engine().Find("rewardedVideoClose");
    ASSERT_TRUE(close);
    // Tests what a tap would really hit. The purchase changes the page underneath, and if that
    // came to lie on top the player could not close the video.
    EXPECT_EQ(w.engine().RaycastAt(close->rect().worldCenter()), close)
        << "the video stays above the game bought under it";
    w.TapObject("rewardedVideoClose");
    w.StepWhileBusy(600);
    EXPECT_FALSE(w.Shown("rewardedVideo"));
    EXPECT_TRUE(w.Selector()->isGameAvailable);
    // The pause of the video and that of the locked game must both be gone, or the new game would
    // stand still.
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_TRUE(sdk::RewardedVideo::Instance().IsLoaded()) << "the next video loaded without input";
}

}  // namespace
