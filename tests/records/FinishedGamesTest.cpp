// The per-game table of the best finished games in the store.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/Prefs.hpp"
#include "records/FinishedGames.hpp"
#include "support/TestWorld.hpp"

using game::FinishedGames;
using Entry = FinishedGames::Entry;

namespace {

TEST(FinishedGames, KeepsTheTenBestOfEachGameBestFirstEarlierBeforeEqual) {
    testing_support::TestWorld w;
    const int scores[] = {50, 120, 7, 300, 120, 64, 1, 2, 3, 4, 5, 6};
    int day = 1;
    for (int s : scores) FinishedGames::Record("path", s, "2026-12-" + std::to_string(10 + day++));
    FinishedGames::Record("tap", 11, "2026-01-02");

    const auto best = FinishedGames::Best("path");
    ASSERT_EQ(best.size(), 10u);
    EXPECT_EQ(best[0], (Entry{300, "2026-12-14"}));
    EXPECT_EQ(best[1], (Entry{120, "2026-12-12"})) << "the earlier of equal scores first";
    EXPECT_EQ(best[2], (Entry{120, "2026-12-15"}));
    EXPECT_EQ(best.back(), (Entry{3, "2026-12-19"})) << "1 and 2 fell off";
    EXPECT_EQ(FinishedGames::Best("tap"), (std::vector<Entry>{{11, "2026-01-02"}}));
    EXPECT_TRUE(FinishedGames::Best("figures").empty());

    // One no better than the tenth leaves the table as it was.
    const std::string before = engine::Prefs::GetString(FinishedGames::kKey);
    FinishedGames::Record("path", 3, "2026-12-31");
    EXPECT_EQ(engine::Prefs::GetString(FinishedGames::kKey), before);
}

// What the store may hold: entries past the largest int, wrong kinds, bad dates, a list too
// long; each table is read as far as it can be.
TEST(FinishedGames, ReadsWhatItCanOfAStoredTable) {
    testing_support::TestWorld w;
    std::string many;
    for (int i = 0; i < 30; ++i) many += R"({"score":)" + std::to_string(i) + R"(,"date":"2026-03-04"},)";
    engine::Prefs::SetString(FinishedGames::kKey,
                             R"({"path":[{"score":99999999999999,"date":"2026-01-01"},)"
                             R"({"score":18446744073709551615,"date":"2026-01-02"},)"
                             R"({"score":-99999999999,"date":"2026-01-03"},)"
                             R"({"score":"12","date":"2026-01-04"},{"score":5,"date":"tomorrow"},)"
                             R"({"score":50,"date":"2026-12x25"},{"score":51,"date":"2026-1a-25"},)"
                             R"({"score":6},7,{"score":8,"date":"2026-01-09"}],)"
                             R"("tap":{"score":1},"falling":[)" +
                                 many + R"({"score":1000,"date":"2026-03-05"}]})");
    EXPECT_EQ(
        FinishedGames::Best("path"),
        (std::vector<Entry>{
            {INT_MAX, "2026-01-01"}, {INT_MAX, "2026-01-02"}, {8, "2026-01-09"}, {INT_MIN, "2026-01-03"}}));
    EXPECT_TRUE(FinishedGames::Best("tap").empty());
    const auto falling = FinishedGames::Best("falling");
    ASSERT_EQ(falling.size(), 10u);
    EXPECT_EQ(falling.front(), (Entry{1000, "2026-03-05"}));
    EXPECT_EQ(falling.back().score, 21);

    // A new game of a game with stored entries saturates nothing and keeps the others.
    FinishedGames::Record("path", 9, "2026-02-01");
    EXPECT_EQ(FinishedGames::Best("path")[2], (Entry{9, "2026-02-01"}));
    EXPECT_EQ(FinishedGames::Best("falling").size(), 10u);
}

TEST(FinishedGames, AnUnreadableStoredTableIsKeptAsideNotOverwritten) {
    const std::string deep = "{\"path\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
    const std::string huge = "{\"path\":[" + std::string(2 << 20, ' ') + "]}";
    for (const std::string& stored : {std::string("{not json"), std::string("[1,2]"), deep, huge}) {
        SCOPED_TRACE(stored.substr(0, 20));
        testing_support::TestWorld w;
        engine::Prefs::SetString(FinishedGames::kKey, stored);
        engine::Prefs::SetString("finishedGames.unreadable", "an earlier one");
        EXPECT_TRUE(FinishedGames::Best("path").empty());
        EXPECT_EQ(engine::Prefs::GetString("finishedGames.unreadable.2"), stored);
        EXPECT_EQ(engine::Prefs::GetString("finishedGames.unreadable"), "an earlier one");
        FinishedGames::Record("path", 40, "2026-05-06");
        EXPECT_EQ(FinishedGames::Best("path"), (std::vector<Entry>{{40, "2026-05-06"}}));
        EXPECT_FALSE(engine::Prefs::HasKey("finishedGames.unreadable.3"));
    }
}

}  // namespace
