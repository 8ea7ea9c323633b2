// The services through the headless driver: rewarded purchases, overlays and sign-in, as
// `numbrick --headless` runs them on a real store.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/App.hpp"
#include "support/HeadlessRun.hpp"
#include "support/TempDir.hpp"

namespace {

using Json = nlohmann::json;

// Each test gets its own temporary folder, and a second Run in the same test finds what the first
// one stored. The answers hold one entry for each state, prefs or log command in script order;
// taps, waits and frames add none, so the indexes count only those commands.
class ServicesScenario : public ::testing::Test {
  protected:
    // One start of the program on the same data folder; videos last two seconds.
    app_test::ScriptResult Run(const std::string& script) {
        app::Options o = app_test::HeadlessOptions(dir.path());
        // The scripts' waits depend on this length: 2.2 seconds reaches the end of a video, 0.5
        // does not.
        o.adVideoSeconds = 2;
        return app_test::RunScript(o, script);
    }
    // Compares whole log entries, so a line that merely contains the text does not count.
    static bool Logged(const Json& log, const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    testing_support::TempDir dir;
};

// The states are taken with the tutorial up, on the locked game, with the video just opened, after
// 2.2 seconds of it, and once it is closed. The purchase lands before the close, but time stays at
// 0 until the overlay is gone, so unlocking and unfreezing are checked apart.
TEST_F(ServicesScenario, WatchingAVideoToTheEndBuysTheLockedGame) {
    auto r =
        Run("wait 1\nstate\ntap tutorialClose\n"  // the first start shows the tutorial
            "tap next\nstate\n"                   // the video-priced game, locked
            "tap gamePurchase/watchAds\nstate\n"
            "wait 2.2\nstate\ntap rewardedVideoClose\nframes 2\nstate\nlog\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.answers[0]["overlay"], "tutorialGroup");
    EXPECT_EQ(r.answers[0]["panel"], "none") << "an overlay is not a panel";
    EXPECT_EQ(r.answers[0]["timeScale"], 0.0);
    EXPECT_EQ(r.answers[1]["game"], "tap");
    EXPECT_EQ(r.answers[1]["locked"], true);
    EXPECT_EQ(r.answers[1]["overlay"], "none");
    EXPECT_EQ(r.answers[2]["overlay"], "rewardedVideo");
    EXPECT_EQ(r.answers[2]["panel"], "none");
    EXPECT_EQ(r.answers[3]["locked"], false) << "the reward comes at the end of the video";
    EXPECT_EQ(r.answers[3]["timeScale"], 0.0) << "still under the video";
    EXPECT_EQ(r.answers[4]["overlay"], "none");
    EXPECT_EQ(r.answers[4]["locked"], false);
    EXPECT_EQ(r.answers[4]["timeScale"], 1.0) << "the unlocked game's time runs";
    EXPECT_TRUE(Logged(r.answers[5], "View Ad"));
    EXPECT_TRUE(Logged(r.answers[5], "OnAdRewarded"));
    auto again = Run("frames 2\ntap next\nstate\n");
    EXPECT_EQ(again.answers[0]["locked"], false) << "the purchase is saved";
}

// Coins go 0, 40, 40. The video closed early starts from 40 rather than 0, so the last check would
// catch a second payment as well as a lost first one.
TEST_F(ServicesScenario, GetCoinsPaysFortyCoinsForAVideoAndNothingForOneClosedEarly) {
    auto r =
        Run("wait 1\ntap tutorialClose\ntap previous\nstate\n"  // the coin-priced game, too few coins
            "tap gamePurchase/getCoins\nwait 2.2\ntap rewardedVideoClose\nstate\n"
            "wait 1\ntap gamePurchase/getCoins\nwait 0.5\ntap rewardedVideoClose\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.answers[0]["game"], "hex");
    EXPECT_EQ(r.answers[0]["coins"], 0);
    EXPECT_EQ(r.answers[1]["coins"], 40);
    EXPECT_EQ(r.answers[1]["locked"], true) << "coins do not buy the game by themselves";
    EXPECT_EQ(r.answers[1]["timeScale"], 0.0) << "a locked game stays frozen";
    EXPECT_EQ(r.answers[2]["coins"], 40);
}

// The first press finds nobody signed in and shows no overlay. After two more seconds the same
// button opens the leaderboard, so the script has to press it twice with a wait between.
TEST_F(ServicesScenario, SignInAfterTheLeaderboardButtonThenByItselfOnTheNextRun) {
    auto r = Run(
        "wait 1\ntap tutorialClose\nwait 3\nlog\n"
        "tap leaderboardButton\nstate\nwait 2\ntap leaderboardButton\nstate\ntap leaderboardClose\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The log is taken before any press, so these lines show that the first start did not sign in
    // by itself. The Korean line says that the play service is not authenticated.
    EXPECT_FALSE(Logged(r.answers[0], "games service stand-in: active"));
    EXPECT_TRUE(Logged(r.answers[0], "플레이서비스 인증이 안되어있다."));
    EXPECT_EQ(r.answers[1]["overlay"], "none") << "not signed in yet";
    EXPECT_EQ(r.answers[2]["overlay"], "leaderboard");
    EXPECT_EQ(r.answers[3]["overlay"], "none");

    // One press is enough here, because the new start reads the folder in which the first run left
    // its sign-in.
    auto next = Run("wait 2\ntap leaderboardButton\nstate\nprefs\n");
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.answers[0]["overlay"], "leaderboard") << "signed in without a press";
    EXPECT_EQ(next.answers[1]["rankCheck"], 1);
    EXPECT_EQ(next.answers[1]["sdk.games.player"], "Player");
}

TEST_F(ServicesScenario, WatchingAVideoToTheEndBuysTheThemeOnOffer) {
    auto r =
        Run("wait 1\ntap tutorialClose\ntap themeButton\ntap themeSunset\n"
            "tap MonetizeButton/watchAds\nstate\nwait 2.2\ntap rewardedVideoClose\nframes 1\n"
            "tap closeButton\nframes 1\nstate\nprefs\n");
    // Only a missing themeButton skips the test. Any other script error also gives status 2, but
    // falls through to the assertion below and fails.
    if (r.status == 2 && r.err.find("no live object named 'themeButton'") != std::string::npos)
        GTEST_SKIP() << "this build has no theme panel";
    ASSERT_EQ(r.status, 0) << r.err;
    // The first state is taken during the video and the second after the panel has closed, since
    // only then does the theme shown tell a purchase from a preview. UserProgress is stored as
    // JSON text, so it is searched as a string.
    EXPECT_EQ(r.answers[0]["overlay"], "rewardedVideo");
    EXPECT_EQ(r.answers[0]["panel"], "ThemePanel") << "panel names the panel under the overlay";
    EXPECT_EQ(r.answers[1]["overlay"], "none");
    EXPECT_EQ(r.answers[1]["theme"], "Sunset") << "bought, so it stays on after the panel closes";
    EXPECT_NE(r.answers[2]["UserProgress"].get<std::string>().find("Sunset"), std::string::npos);
}

}  // namespace
