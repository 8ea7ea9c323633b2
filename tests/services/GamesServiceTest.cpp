// Sign-in, leaderboard and score reports through the games-service stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Prefs.hpp"
#include "records/GameState.hpp"
#include "records/UserProgress.hpp"
#include "sdk/GamesService.hpp"
#include "sdk/Settings.hpp"
#include "support/ServicesWorld.hpp"

using services_test::ServicesWorld;

namespace {

bool Contains(const std::vector<std::string>& log, const std::string& line) {
    // The whole line has to match, so a longer message that merely contains the text does not
    // count.
    return std::find(log.begin(), log.end(), line) != log.end();
}

// rfind with start position 0 can match only at the front of the key, so this is a prefix test:
// "sdk.games.scores" counts, while a key with "sdk." further in does not.
bool AnySdkKey() {
    for (auto& e : engine::Prefs::Store().All())
        if (e.key.rfind("sdk.", 0) == 0) return true;
    return false;
}

// Follows one player from an install with nothing stored, through the first press that signs in,
// to a board with one score. The order matters: the press sets rankCheck, and the later checks
// rely on the sign-in it started.
TEST(GamesService, FreshInstallOnlyLogsScoreReportsUntilTheLeaderboardButton) {
    ServicesWorld w;
    w.Start();
    w.RunFor(3);
    EXPECT_FALSE(sdk::GamesService::Active()) << "no contact before the button";
    w.Play()->reportScore(120);
    w.Step(1);
    EXPECT_TRUE(Contains(w.Log(), "플레이서비스 인증이 안되어있다."));
    // The score of 120 was dropped rather than queued: without a sign-in nothing is stored under
    // the service's keys, and the board later opens with "no score yet".
    EXPECT_FALSE(AnySdkKey());
    EXPECT_EQ(engine::Prefs::GetInt("rankCheck"), 0);

    // First press: signs in, and the board opens once the sign-in is done.
    w.TapObject("leaderboardButton");
    // The flag is set by the press itself, before the sign-in has succeeded, so later starts sign
    // in on their own whatever the outcome.
    EXPECT_EQ(engine::Prefs::GetInt("rankCheck"), 1);
    EXPECT_FALSE(w.Shown("leaderboard"));
    w.RunFor(1.7f);
    EXPECT_FALSE(w.Shown("leaderboard")) << "not before the sign-in";
    w.RunFor(0.8f);
    ASSERT_TRUE(sdk::GamesService::IsAuthenticated());
    EXPECT_TRUE(w.Shown("leaderboard"));
    EXPECT_EQ(w.engine().Find("leaderboard/You/Score")->GetComponent<engine::Text>()->text, "no score yet");
    EXPECT_EQ(w.engine().Find("leaderboard/gameTable/Empty")->GetComponent<engine::Text>()->text,
              "no finished games yet");
    auto* picture = w.engine().Find("leaderboardButton/playerPicture")->GetComponent<engine::RawImage>();
    EXPECT_TRUE(picture->texture) << "the player's picture is shown";
    w.TapObject("leaderboardClose");
    EXPECT_FALSE(w.Shown("leaderboard"));

    // Every step of a game is sent; the board keeps the player's best once.
    for (int score : {90, 120, 64, 120, 110}) w.Play()->reportScore(score);
    w.Step(2);
    EXPECT_TRUE(Contains(w.Log(), "report score 120"));
    // Of 90, 120, 64, 120 and 110 only the highest stays: the second 120 adds no entry, and the
    // 110 that comes last does not replace it.
    EXPECT_EQ(sdk::GamesService::Leaders("numbrick.best"),
              (std::vector<sdk::GamesService::Standing>{{"Player", 120}}));
    // Compared as exact text, so a change in the key order or spacing of the stored record fails
    // here even if it still parses.
    EXPECT_EQ(engine::Prefs::GetString("sdk.games.scores"),
              R"({"numbrick.best":[{"player":"Player","score":120}]})");

    // Second press: opens at once.
    w.TapObject("leaderboardButton");
    ASSERT_TRUE(w.Shown("leaderboard"));
    auto text = [&](const char* path) { return w.engine().Find(path)->GetComponent<engine::Text>()->text; };
    EXPECT_EQ(text("leaderboard/You/Score"), "120");
    EXPECT_EQ(text("leaderboard/You/Rank"), "rank 1 of 1");
    EXPECT_EQ(text("leaderboard/Row1/Name"), "Player");
    EXPECT_EQ(w.engine().Find("leaderboard/Row2"), nullptr) << "one player, one row";
}

// Other players' bests (kept from other names on this device) rank with the player's own.
TEST(GamesService, TheBoardShowsThePlayersBestAndRankAmongTheOthers) {
    // P1 to P11 hold 990 down to 890 in steps of 10, and the record is stored before Start so that
    // the run finds it already there.
    ServicesWorld w;
    std::string others = R"({"other.board":[5],"numbrick.best":[)";
    for (int i = 1; i <= 11; ++i)
        others +=
            R"({"player":"P)" + std::to_string(i) + R"(","score":)" + std::to_string(1000 - i * 10) + "},";
    // Tie equals P5 at 950, and the second P1 entry must lose to the 990 already listed. The last
    // three entries have a number for a name, no object at all and no name; they must be skipped
    // without losing the rest of the list.
    others += R"({"player":"Tie","score":950},{"player":"P1","score":20},{"player":7},"x",{"score":3}]})";
    engine::Prefs::SetString("sdk.games.scores", others);
    engine::Prefs::SetInt("rankCheck", 1);
    w.Start();
    w.RunFor(2.5f);
    ASSERT_TRUE(sdk::GamesService::IsAuthenticated());
    const auto leaders = sdk::GamesService::Leaders("numbrick.best");
    ASSERT_EQ(leaders.size(), 10u) << "each name once, the best ten";
    EXPECT_EQ(leaders[0], (sdk::GamesService::Standing{"P1", 990}));
    // P1 to P5 fill indexes 0 to 4, so Tie comes right after P5, which has the same score. P10 and
    // P11 fall outside the ten.
    EXPECT_EQ(leaders[5], (sdk::GamesService::Standing{"Tie", 950}));
    EXPECT_EQ(sdk::GamesService::Rank("numbrick.best"), 0) << "no score of the player yet";

    // Far below the ten: still kept and shown, on the last row.
    w.Play()->reportScore(100);
    w.Step(2);
    EXPECT_EQ(sdk::GamesService::Leaders("numbrick.best").size(), 11u);
    // Twelve other names were stored, so counting them all would give rank 13. Rank 11 shows that
    // the list is cut to the best ten and the player's own entry is then kept in addition.
    EXPECT_EQ(sdk::GamesService::Rank("numbrick.best"), 11);
    w.TapObject("leaderboardButton");
    ASSERT_TRUE(w.Shown("leaderboard"));
    auto text = [&](const std::string& path) {
        return w.engine().Find("leaderboard/" + path)->GetComponent<engine::Text>()->text;
    };
    EXPECT_EQ(text("You/Rank"), "rank 11 of 11");
    EXPECT_EQ(text("Row4/Name"), "P4");
    // The player takes the fifth row in place of P5, and the row carries the real rank, 11, rather
    // than its position on the board.
    EXPECT_EQ(text("Row5/Name"), "Player");
    EXPECT_EQ(text("Row5/Rank"), "11.");
    EXPECT_EQ(text("Row5/Score"), "100");
    w.TapObject("leaderboardClose");

    // Equal to the fifth: they share its rank.
    w.Play()->reportScore(950);
    w.Step(2);
    // Rank is one more than the number of strictly higher scores: 990, 980, 970 and 960 are above,
    // so all three holders of 950 are fifth.
    EXPECT_EQ(sdk::GamesService::Rank("numbrick.best"), 5);
    // The player is now among the ten, so there is no eleventh entry, and P9 with 910 drops out.
    EXPECT_EQ(sdk::GamesService::BestScores("numbrick.best"),
              (std::vector<std::int64_t>{990, 980, 970, 960, 950, 950, 950, 940, 930, 920}));
    // Rewriting one board leaves the other one in the record as it was.
    EXPECT_EQ(sdk::GamesService::BestScores("other.board"), (std::vector<std::int64_t>{5}));
}

// A list written before bests were kept per player: its scores are the local player's.
TEST(GamesService, AnOldListOfScoresIsReadAsThePlayersBest) {
    ServicesWorld w;
    engine::Prefs::SetString("sdk.games.scores",
                             R"({"numbrick.best":[388,234,114,113,112,111,110,109,108,107]})");
    // The stored name and the configured name are the same, so the old scores read before the
    // sign-in and the score reported after it belong to one player.
    engine::Prefs::SetString("sdk.games.player", "Mina");
    engine::Prefs::SetInt("rankCheck", 1);
    sdk::Settings::Current().playerName = "Mina";
    w.Start();
    // Only one frame has run, so the old list is readable before any sign-in. Its ten numbers
    // collapse into a single entry with the highest, 388.
    EXPECT_EQ(sdk::GamesService::Leaders("numbrick.best"),
              (std::vector<sdk::GamesService::Standing>{{"Mina", 388}}));
    w.RunFor(2.5f);
    w.Play()->reportScore(400);
    w.Step(2);
    // The first report writes the board back in the per-player form; 400 beats 388, and the bare
    // numbers are gone.
    EXPECT_EQ(engine::Prefs::GetString("sdk.games.scores"),
              R"({"numbrick.best":[{"player":"Mina","score":400}]})");
}

// The player's own row stays on the board wherever they rank: among the first five, or in
// the last row below them.
TEST(GamesService, ThePlayersRowIsShownAtEveryRankAroundTheLastRow) {
    for (int rank : {5, 6, 7}) {
        SCOPED_TRACE("ranked " + std::to_string(rank));
        ServicesWorld w;
        std::string others = R"({"numbrick.best":[)";
        for (int i = 1; i <= 9; ++i) {
            const int score = i < rank ? 1000 - i : 100 - i;
            others += R"({"player":"P)" + std::to_string(i) + R"(","score":)" + std::to_string(score) + "},";
        }
        others += R"({"player":"P0","score":1}]})";
        engine::Prefs::SetString("sdk.games.scores", others);
        engine::Prefs::SetInt("rankCheck", 1);
        w.Start();
        w.RunFor(2.5f);
        w.Play()->reportScore(500);
        w.Step(2);
        ASSERT_EQ(sdk::GamesService::Rank("numbrick.best"), rank);
        w.TapObject("leaderboardButton");
        ASSERT_TRUE(w.Shown("leaderboard"));
        auto text = [&](const std::string& path) {
            return w.engine().Find("leaderboard/" + path)->GetComponent<engine::Text>()->text;
        };
        const std::string row = "Row" + std::to_string(std::min(rank, 5));
        EXPECT_EQ(text(row + "/Name"), "Player");
        EXPECT_EQ(text(row + "/Rank"), std::to_string(rank) + ".");
        EXPECT_EQ(w.engine().Find("leaderboard/Row6"), nullptr);
    }
}

// An old plain list belongs to the player this device stored, whatever the settings name now.
TEST(GamesService, AnOldListOfScoresBelongsToTheStoredPlayerNotTheSettingsName) {
    ServicesWorld w;
    engine::Prefs::SetString("sdk.games.scores", R"({"numbrick.best":[388,234]})");
    engine::Prefs::SetString("sdk.games.player", "Mina");
    sdk::Settings::Current().playerName = "Joon";
    EXPECT_EQ(sdk::GamesService::Leaders("numbrick.best"),
              (std::vector<sdk::GamesService::Standing>{{"Mina", 388}}));
}

// A stored score past the largest signed 64-bit number is not read as a negative one.
TEST(GamesService, AStoredScoreAboveTheLargestIsNeverReadAsNegative) {
    ServicesWorld w;
    engine::Prefs::SetString(
        "sdk.games.scores",
        R"({"numbrick.best":[{"player":"Big","score":9223372036854775808},{"player":"P","score":5}]})");
    for (std::int64_t score : sdk::GamesService::BestScores("numbrick.best")) EXPECT_GE(score, 0);
    EXPECT_EQ(sdk::GamesService::Leaders("numbrick.best").back(), (sdk::GamesService::Standing{"P", 5}));
}

// With rankCheck already 1 the sign-in needs no press. The two runs bracket the 1.5 s of waits:
// not signed in after 1.4 s, signed in by 2.0 s.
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
    // Reading the log also empties it, so the bare call before the score change discards the
    // start-up lines, and this copy is needed to look at the rest more than once.
    const auto log = w.Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "report score 64"), 2);
    EXPECT_EQ(sdk::GamesService::BestScores("numbrick.best"), (std::vector<std::int64_t>{64}));
    w.Play()->ShowLeaderboardUI();
    ASSERT_TRUE(w.Shown("leaderboard"));
    // Fourteen characters and the ellipsis remain. The cut is for display only, as the full name
    // is what was stored above.
    EXPECT_EQ(w.engine().Find("leaderboard/Row1/Name")->GetComponent<engine::Text>()->text,
              "Mina Ääkkönen-\u2026")
        << "a long name is cut to fit its row";
}

// Scores made before the first sign-in were only logged; the sign-in sends each game's best
// once, before the board asked for opens.
TEST(GamesService, TheFirstSignInReportsEveryGamesBestOnce) {
    ServicesWorld w;
    engine::Prefs::SetString("tap", R"({"score":3,"topScore":40})");
    w.Start();
    game::UserProgress::Current().GetGameState<game::GameState>("path")->SetScore(8);
    w.Step(1);
    EXPECT_TRUE(Contains(w.Log(), "플레이서비스 인증이 안되어있다."));

    w.TapObject("leaderboardButton");
    w.RunFor(2.5f);
    ASSERT_TRUE(sdk::GamesService::IsAuthenticated());
    ASSERT_TRUE(w.Shown("leaderboard"));
    EXPECT_EQ(w.engine().Find("leaderboard/You/Score")->GetComponent<engine::Text>()->text, "40");
    const auto log = w.Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "report score 40"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "report score 8"), 1);
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const std::string& l) { return l == "report score 0"; }), 0)
        << "a game never scored has no best to send";

    // The login button's sign-in sends them too.
    w.TapObject("leaderboardClose");
    w.Play()->OnBtnLogoutClicked();
    engine::Prefs::SetString("sdk.games.scores", "{}");
    w.Play()->OnBtnLoginClicked();
    w.RunFor(0.5f);
    EXPECT_EQ(sdk::GamesService::BestScores("numbrick.best"), (std::vector<std::int64_t>{40}));
}

TEST(GamesService, APressAfterAFailedSignInTriesAgainAndOpensTheBoard) {
    ServicesWorld w;
    engine::Prefs::SetInt("rankCheck", 1);
    sdk::Settings::Current().gamesFail = true;
    w.Start();
    w.RunFor(2.5f);
    EXPECT_FALSE(sdk::GamesService::IsAuthenticated());
    // The flag stays set after the failure, so a later press must not take it to mean that a
    // sign-in is still running.
    EXPECT_TRUE(w.Play()->bWaitingForAuth);
    w.RunFor(5);
    {
        // The inner scope frees the name for the second log further down, which holds only later
        // lines.
        const auto log = w.Log();
        EXPECT_EQ(std::count(log.begin(), log.end(), "games service stand-in: signing in"), 1)
            << "no automatic retry";
    }
    EXPECT_FALSE(w.Shown("notice/Plate")) << "an automatic sign-in fails quietly";

    w.TapObject("leaderboardButton");  // fails again: nothing opens, and the player is told
    // Half a second is enough here because a retry by button does not repeat the 1.5 s of waits
    // that come before the first sign-in.
    w.RunFor(0.5f);
    EXPECT_TRUE(Contains(w.Log(), "games service stand-in: sign-in failed"));
    EXPECT_FALSE(w.Shown("leaderboard"));
    ASSERT_TRUE(w.Shown("notice/Plate"));
    EXPECT_EQ(w.engine().Find("notice/Plate/Text")->GetComponent<engine::Text>()->text, "Could not sign in");

    sdk::Settings::Current().gamesFail = false;
    w.TapObject("leaderboardButton");
    w.TapObject("leaderboardButton");  // while it runs: one sign-in, one board
    w.RunFor(0.5f);
    ASSERT_TRUE(sdk::GamesService::IsAuthenticated());
    EXPECT_TRUE(w.Shown("leaderboard"));
    const auto log = w.Log();
    // The log was last emptied after the failed press, so this counts the two taps alone: the
    // second one joined the sign-in already under way.
    EXPECT_EQ(std::count(log.begin(), log.end(), "games service stand-in: signing in"), 1);
    w.TapObject("leaderboardClose");
    w.RunFor(2);
    EXPECT_FALSE(w.Shown("leaderboard")) << "the board opens once per press";

    // Being signed in does not make a report succeed: the service now refuses it, and the 7 must
    // not appear in the local record either.
    sdk::Settings::Current().gamesFail = true;
    w.Play()->reportScore(7);
    w.Step(2);
    EXPECT_TRUE(Contains(w.Log(), "report score fail"));
    EXPECT_TRUE(sdk::GamesService::BestScores("numbrick.best").empty());
}

// Unlike the leaderboard button, the login button only signs in and leaves the board closed.
TEST(GamesService, TheLoginButtonSignsInAfterAFailedAutomaticSignIn) {
    ServicesWorld w;
    engine::Prefs::SetInt("rankCheck", 1);
    sdk::Settings::Current().gamesFail = true;
    w.Start();
    w.RunFor(2.5f);
    sdk::Settings::Current().gamesFail = false;
    w.Play()->OnBtnLoginClicked();
    w.RunFor(0.5f);
    ASSERT_TRUE(sdk::GamesService::IsAuthenticated());
    EXPECT_TRUE(Contains(w.Log(), "Player"));
    EXPECT_FALSE(w.Shown("leaderboard"));
}

TEST(GamesService, AnUnreadableScoreRecordIsKeptAside) {
    ServicesWorld w;
    engine::Prefs::SetString("sdk.games.scores", "{not json");
    engine::Prefs::SetInt("rankCheck", 1);
    w.Start();
    w.RunFor(2.5f);
    // Kept aside at the first read, never again, however often it is read before a score
    // replaces it.
    w.Log();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sdk::GamesService::Leaders("numbrick.best").empty());
    EXPECT_FALSE(engine::Prefs::HasKey("sdk.games.scores"));
    const auto reads = w.Log();
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(),
                            [](const std::string& l) { return l.find("kept aside") != std::string::npos; }),
              1);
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
    // The byte C2 opens a two-byte UTF-8 sequence that never continues. It is stored as the
    // replacement character U+FFFD, so the score is read back below under that changed id.
    sdk::GamesService::ReportScore(5, "board\xc2", nullptr);
    sdk::GamesService::ReportScore(9, "numbrick.best", nullptr);
    w.Step(2);
    EXPECT_EQ(sdk::GamesService::BestScores("numbrick.best"), (std::vector<std::int64_t>{9}));
    EXPECT_EQ(sdk::GamesService::BestScores("board\ufffd"), (std::vector<std::int64_t>{5}));
}

// Copying or writing out a value this deep would recurse past the stack at the first report.
TEST(GamesService, AScoreRecordNestedTooDeepIsKeptAsideNotRead) {
    ServicesWorld w;
    // The brackets are balanced, so this is valid JSON; only its depth of about 100000, far over
    // the limit of 64, makes it unacceptable.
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
    // One message for the whole run: once the record has been put aside, later reads do not meet
    // it again.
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
    // Scores 0..24999 in a shuffled order, each of 10000 players holding two or three.
    for (int n = 0; n < 25000; ++n) {
        // 7919 shares no factor with 25000, so each score from 0 to 24999 comes up exactly once.
        // Player p4999, for example, holds 4999, 14999 and 24999, and only the last may count.
        const int score = (n * 7919) % 25000;
        list += (n ? "," : "") + std::string(R"({"player":"p)") + std::to_string(score % 10000) +
                R"(","score":)" + std::to_string(score) + "}";
    }
    engine::Prefs::SetString("sdk.games.scores", list + "]}");
    const auto leaders = sdk::GamesService::Leaders("numbrick.best");
    ASSERT_EQ(leaders.size(), 10u);
    EXPECT_EQ(leaders.front(), (sdk::GamesService::Standing{"p4999", 24999}));
    EXPECT_EQ(leaders.back(), (sdk::GamesService::Standing{"p4990", 24990}));

    std::string old = "{\"numbrick.best\":[";
    // Bare numbers all belong to the local player, so 100000 of them give one best, 99999, and not
    // ten. The largest product, 99999 * 7919, still fits in an int.
    for (int i = 0; i < 100000; ++i) old += (i ? "," : "") + std::to_string((i * 7919) % 100000);
    engine::Prefs::SetString("sdk.games.scores", old + "]}");
    EXPECT_EQ(sdk::GamesService::BestScores("numbrick.best"), (std::vector<std::int64_t>{99999}));

    std::string huge = "{\"numbrick.best\":[";
    // About 1.6 million characters, roughly twice the first list above, which was still read. The
    // JSON is valid, so it is refused for its size alone.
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
    // Seven below the largest int, so adding 40 would overflow; the counter must stop at
    // 2147483647 instead of wrapping to a negative number.
    engine::Prefs::SetInt("Coin ammount", 2147483640);
    w.Basic()->addCoin(40);
    EXPECT_EQ(engine::Prefs::GetInt("Coin ammount"), 2147483647) << "saturates";
}

}  // namespace

namespace {

// Steps only while the engine reports itself busy, so a wait that failed to keep it busy would
// stall the sign-in here, though RunFor would hide that. The first call lets the start-up settle,
// so that the 90 frames, 1.5 s at 60 a second, are counted from the press.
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
