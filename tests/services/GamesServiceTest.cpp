// Sign-in, leaderboard and score reports through the games-service stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ServicesWorld.hpp"
#include "core/records/GameState.hpp"
#include "core/records/UserProgress.hpp"
#include "engine/Prefs.hpp"
#include "sdk/GamesService.hpp"
#include "sdk/Settings.hpp"

using services_test::ServicesWorld;

namespace {

bool Contains(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

bool AnySdkKey() {
    for (auto& e : engine::Prefs::Store().All())
        if (e.key.rfind("sdk.", 0) == 0) return true;
    return false;
}

TEST(GamesService, FreshInstallOnlyLogsScoreReportsUntilTheLeaderboardButton) {
    ServicesWorld w;
    w.Start();
    w.RunFor(3);
    EXPECT_FALSE(sdk::GamesService::Active()) << "no contact before the button";
    w.Play()->reportScore(120);
    w.Step(1);
    EXPECT_TRUE(Contains(w.Log(), "플레이서비스 인증이 안되어있다."));
    EXPECT_FALSE(AnySdkKey());
    EXPECT_EQ(engine::Prefs::GetInt("rankCheck"), 0);

    // First press: signs in, shows nothing yet.
    w.TapObject("leaderboardButton");
    EXPECT_EQ(engine::Prefs::GetInt("rankCheck"), 1);
    EXPECT_FALSE(w.Shown("leaderboard"));
    w.RunFor(2.5f);
    ASSERT_TRUE(sdk::GamesService::IsAuthenticated());
    auto* picture = w.engine().Find("leaderboardButton/playerPicture")->GetComponent<engine::RawImage>();
    EXPECT_TRUE(picture->texture) << "the player's picture is shown";

    w.Play()->reportScore(120);
    w.Play()->reportScore(90);
    w.Step(2);
    EXPECT_TRUE(Contains(w.Log(), "report score 120"));
    EXPECT_EQ(sdk::GamesService::BestScores("numbrick.best"), (std::vector<std::int64_t>{120, 90}));

    // Second press: the board lists what was sent.
    w.TapObject("leaderboardButton");
    ASSERT_TRUE(w.Shown("leaderboard"));
    EXPECT_EQ(w.engine().Find("leaderboard/Row1/Score")->GetComponent<engine::Text>()->text, "120");
    EXPECT_EQ(w.engine().Find("leaderboard/Row1/Name")->GetComponent<engine::Text>()->text, "Player");
    w.TapObject("leaderboardClose");
    EXPECT_FALSE(w.Shown("leaderboard"));
}

TEST(GamesService, OnceAskedEveryStartSignsInByItselfOnce) {
    ServicesWorld w;
    engine::Prefs::SetInt("rankCheck", 1);
    sdk::Settings::Current().playerName = "Mina Ääkkönen-Longname";
    w.Start();
    w.RunFor(1.4f);
    EXPECT_FALSE(sdk::GamesService::IsAuthenticated()) << "1.5 s of waits first";
    w.RunFor(0.6f);
    ASSERT_TRUE(sdk::GamesService::IsAuthenticated());
    EXPECT_EQ(sdk::GamesService::UserName(), "Mina Ääkkönen-Longname");
    EXPECT_EQ(engine::Prefs::GetString("sdk.games.player"), "Mina Ääkkönen-Longname");

    // Both score counters report the top score on every change of the shown game's score.
    w.Log();
    game::UserProgress::Current().GetGameState<game::GameState>("path")->SetScore(64);
    w.Step(1);
    const auto log = w.Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "report score 64"), 2);
    EXPECT_EQ(sdk::GamesService::BestScores("numbrick.best"), (std::vector<std::int64_t>{64}));
    w.Play()->ShowLeaderboardUI();
    ASSERT_TRUE(w.Shown("leaderboard"));
    EXPECT_EQ(w.engine().Find("leaderboard/Row1/Name")->GetComponent<engine::Text>()->text,
              "Mina Ääkkönen-\u2026")
        << "a long name is cut to fit its row";
}

TEST(GamesService, AFailedSignInIsNotRetriedAndReportsFailWhenTheServiceFails) {
    ServicesWorld w;
    engine::Prefs::SetInt("rankCheck", 1);
    sdk::Settings::Current().gamesFail = true;
    w.Start();
    w.RunFor(2.5f);
    EXPECT_FALSE(sdk::GamesService::IsAuthenticated());
    EXPECT_TRUE(w.Play()->bWaitingForAuth);
    sdk::Settings::Current().gamesFail = false;
    w.TapObject("leaderboardButton");  // a second routine, but no second automatic attempt
    w.RunFor(2.5f);
    EXPECT_FALSE(sdk::GamesService::IsAuthenticated());

    w.Play()->OnBtnLoginClicked();  // the login button may try again
    w.RunFor(0.5f);
    ASSERT_TRUE(sdk::GamesService::IsAuthenticated());
    EXPECT_TRUE(Contains(w.Log(), "Player"));
    sdk::Settings::Current().gamesFail = true;
    w.Play()->reportScore(7);
    w.Step(2);
    EXPECT_TRUE(Contains(w.Log(), "report score fail"));
    EXPECT_TRUE(sdk::GamesService::BestScores("numbrick.best").empty());
}

TEST(GamesService, AnUnreadableScoreRecordIsKeptAside) {
    ServicesWorld w;
    engine::Prefs::SetString("sdk.games.scores", "{not json");
    engine::Prefs::SetInt("rankCheck", 1);
    w.Start();
    w.RunFor(2.5f);
    w.Play()->reportScore(33);
    w.Step(2);
    EXPECT_EQ(engine::Prefs::GetString("sdk.games.scores.unreadable"), "{not json");
    EXPECT_EQ(sdk::GamesService::BestScores("numbrick.best"), (std::vector<std::int64_t>{33}));
}

// An id that is not UTF-8 is the caller's choice; writing the record must not throw.
TEST(GamesService, AScoreSentUnderAnIdThatIsNotUtf8IsKeptWithTheOthers) {
    ServicesWorld w;
    engine::Prefs::SetInt("rankCheck", 1);
    w.Start();
    w.RunFor(2.5f);
    ASSERT_TRUE(sdk::GamesService::IsAuthenticated());
    sdk::GamesService::ReportScore(5, "board\xc2", nullptr);
    sdk::GamesService::ReportScore(9, "numbrick.best", nullptr);
    w.Step(2);
    EXPECT_EQ(sdk::GamesService::BestScores("numbrick.best"), (std::vector<std::int64_t>{9}));
    EXPECT_EQ(sdk::GamesService::BestScores("board\ufffd"), (std::vector<std::int64_t>{5}));
}

// Copying or writing out a value this deep would recurse past the stack at the first report.
TEST(GamesService, AScoreRecordNestedTooDeepIsKeptAsideNotRead) {
    ServicesWorld w;
    const std::string deep = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    engine::Prefs::SetString("sdk.games.scores", deep);
    engine::Prefs::SetInt("rankCheck", 1);
    w.Start();
    w.RunFor(2.5f);
    w.Play()->reportScore(33);
    w.Step(2);
    EXPECT_EQ(engine::Prefs::GetString("sdk.games.scores.unreadable"), deep);
    EXPECT_EQ(sdk::GamesService::BestScores("numbrick.best"), (std::vector<std::int64_t>{33}));
    const std::vector<std::string> log = w.Log();
    EXPECT_EQ(std::count_if(
                  log.begin(), log.end(),
                  [](const std::string& l) { return l.find("nested deeper than 64") != std::string::npos; }),
              1);
}

// Only the best ten are kept on writing; a longer stored list is cut to them on reading too,
// and one past the size limit is kept aside like any unreadable record.
TEST(GamesService, ALongStoredScoreListIsReadAsItsBestTen) {
    ServicesWorld w;
    std::string list = "{\"numbrick.best\":[";
    for (int i = 0; i < 100000; ++i) list += (i ? "," : "") + std::to_string((i * 7919) % 100000);
    engine::Prefs::SetString("sdk.games.scores", list + "]}");
    const auto best = sdk::GamesService::BestScores("numbrick.best");
    ASSERT_EQ(best.size(), 10u);
    EXPECT_EQ(best.front(), 99999);
    EXPECT_EQ(best.back(), 99990);

    std::string huge = "{\"numbrick.best\":[";
    for (int i = 0; i < 200000; ++i) huge += (i ? ",1000000" : "1000000");
    engine::Prefs::SetString("sdk.games.scores", huge + "]}");
    EXPECT_TRUE(sdk::GamesService::BestScores("numbrick.best").empty());
    EXPECT_EQ(engine::Prefs::GetString("sdk.games.scores.unreadable"), huge + "]}");
}

TEST(GamesService, AddCoinKeepsItsOwnCounterApartFromTheProgress) {
    ServicesWorld w;
    w.BuildServicesOnly();
    w.Basic()->addCoin(5);
    w.Basic()->addCoin(5);
    EXPECT_EQ(engine::Prefs::GetInt("Coin ammount"), 10);
    EXPECT_FALSE(engine::Prefs::HasKey("UserProgress"));
    engine::Prefs::SetInt("Coin ammount", 2147483640);
    w.Basic()->addCoin(40);
    EXPECT_EQ(engine::Prefs::GetInt("Coin ammount"), 2147483647) << "saturates";
}

}  // namespace

namespace {

TEST(GamesService, SignInAndThePictureCompleteInTheWindowLoop) {
    ServicesWorld w;
    w.Start();
    w.StepWhileBusy(600);
    w.TapObject("leaderboardButton");
    EXPECT_GE(w.StepWhileBusy(600), 90) << "1.5 s of waits and the sign-in, without input";
    EXPECT_TRUE(sdk::GamesService::IsAuthenticated());
    EXPECT_TRUE(
        w.engine().Find("leaderboardButton/playerPicture")->GetComponent<engine::RawImage>()->texture);
    EXPECT_FALSE(w.engine().Busy());
}

}  // namespace
