// The store's boards on both databases: ranks, ties, the window around a player, periods,
// and schema versions.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "server/Backend.hpp"
#include "server/Store.hpp"

namespace {

using namespace server;
using server_test::Backend;

// 2027-01-05 12:00 UTC, a Tuesday, in microseconds.
constexpr std::int64_t kTuesday = 1799150400LL * 1000000;
constexpr std::int64_t kDay = 86400LL * 1000000;

class StoreTest : public testing::TestWithParam<Backend> {
  protected:
    StoreTest() : db_(GetParam()), store_(OpenStore(db_.where(), 4)) {}

    std::int64_t Player(const std::string& name) {
        return store_->CreatePlayer(name, "hash-" + name, kTuesday).id;
    }
    static std::vector<std::string> Names(const std::vector<Entry>& rows) {
        std::vector<std::string> out;
        for (const Entry& e : rows) out.push_back(e.name);
        return out;
    }
    static std::vector<std::int64_t> Ranks(const std::vector<Entry>& rows) {
        std::vector<std::int64_t> out;
        for (const Entry& e : rows) out.push_back(e.rank);
        return out;
    }

    server_test::Database db_;
    std::unique_ptr<Store> store_;
};

TEST(StorePeriods, DaysAndIsoWeeksAreTakenInUtc) {
    EXPECT_EQ(PeriodKey(Period::AllTime, kTuesday), "all");
    EXPECT_EQ(PeriodKey(Period::Today, kTuesday), "d2027-01-05");
    EXPECT_EQ(PeriodKey(Period::Week, kTuesday), "w2027-W01");
    // Friday 2027-01-01 still belongs to the last week of 2026; Monday 2027-01-04 starts W01.
    EXPECT_EQ(PeriodKey(Period::Week, kTuesday - 4 * kDay), "w2026-W53");
    EXPECT_EQ(PeriodKey(Period::Week, kTuesday - kDay), "w2027-W01");
    // One microsecond before midnight is still the day before.
    EXPECT_EQ(PeriodKey(Period::Today, kTuesday + kDay / 2 - 1), "d2027-01-05");
    EXPECT_EQ(PeriodKey(Period::Today, kTuesday + kDay / 2), "d2027-01-06");
}

TEST_P(StoreTest, EqualScoresShareARankAndTiesGoToWhoReachedThemFirst) {
    // E reaches 40 before B and C; D is below them all.
    const auto a = Player("A"), b = Player("B"), c = Player("C"), d = Player("D"), e = Player("E");
    store_->ReportScore(e, {"g"}, 40, kTuesday + 1);
    store_->ReportScore(a, {"g"}, 50, kTuesday + 2);
    store_->ReportScore(b, {"g"}, 40, kTuesday + 3);
    store_->ReportScore(c, {"g"}, 40, kTuesday + 4);
    store_->ReportScore(d, {"g"}, 30, kTuesday + 5);

    BoardView all = store_->ReadBoard("g", "all", c, 10, 1);
    EXPECT_EQ(all.total, 5);
    EXPECT_EQ(Names(all.top), (std::vector<std::string>{"A", "E", "B", "C", "D"}));
    EXPECT_EQ(Ranks(all.top), (std::vector<std::int64_t>{1, 2, 2, 2, 5}));
    ASSERT_TRUE(all.me);
    EXPECT_EQ(all.me->rank, 2);
    EXPECT_EQ(all.me->position, 4);
    EXPECT_EQ(Names(all.around), (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_EQ(Ranks(all.around), (std::vector<std::int64_t>{2, 2, 5}));

    // Around the last: the window starts inside a tie, whose rank is its first member's.
    BoardView last = store_->ReadBoard("g", "all", d, 2, 2);
    EXPECT_EQ(Names(last.top), (std::vector<std::string>{"A", "E"}));
    EXPECT_EQ(Names(last.around), (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_EQ(Ranks(last.around), (std::vector<std::int64_t>{2, 2, 5}));
    EXPECT_EQ(last.around.front().position, 3);

    // Around the first: nothing above it.
    BoardView first = store_->ReadBoard("g", "all", a, 0, 2);
    EXPECT_TRUE(first.top.empty());
    EXPECT_EQ(Names(first.around), (std::vector<std::string>{"A", "E", "B"}));
    EXPECT_EQ(Ranks(first.around), (std::vector<std::int64_t>{1, 2, 2}));

    // A player with no score on the board has no entry and no window.
    const auto f = Player("F");
    BoardView none = store_->ReadBoard("g", "all", f, 3, 2);
    EXPECT_FALSE(none.me);
    EXPECT_TRUE(none.around.empty());
    EXPECT_EQ(none.top.size(), 3u);
}

TEST_P(StoreTest, OnlyABetterScoreReplacesTheBestAndAnEqualOneKeepsItsTime) {
    const auto a = Player("A"), b = Player("B");
    EXPECT_EQ(store_->ReportScore(a, {"g", "best"}, 40, kTuesday), 40);
    EXPECT_EQ(store_->ReportScore(b, {"g", "best"}, 40, kTuesday + 10), 40);
    EXPECT_EQ(store_->ReportScore(a, {"g", "best"}, 30, kTuesday + 20), 40);
    // A's 40 again, later: A still reached 40 first.
    EXPECT_EQ(store_->ReportScore(a, {"g", "best"}, 40, kTuesday + 30), 40);
    BoardView v = store_->ReadBoard("g", "all", std::nullopt, 10, 0);
    EXPECT_EQ(Names(v.top), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(v.top[0].reachedUs, kTuesday);
    EXPECT_EQ(store_->ReportScore(b, {"g", "best"}, 41, kTuesday + 40), 41);
    EXPECT_EQ(Names(store_->ReadBoard("best", "all", std::nullopt, 10, 0).top),
              (std::vector<std::string>{"B", "A"}));
    // Scores past 32 bits are kept whole.
    EXPECT_EQ(store_->ReportScore(a, {"g"}, std::int64_t{1} << 40, kTuesday + 50), std::int64_t{1} << 40);
}

TEST_P(StoreTest, TodayAndThisWeekKeepOnlyTheirOwnBests) {
    const auto a = Player("A"), b = Player("B");
    store_->ReportScore(a, {"g"}, 900, kTuesday - kDay);  // Monday
    store_->ReportScore(b, {"g"}, 100, kTuesday);
    store_->ReportScore(a, {"g"}, 50, kTuesday);
    store_->ReportScore(b, {"g"}, 70, kTuesday + 7 * kDay);  // next Tuesday

    auto board = [&](Period p, std::int64_t at) {
        BoardView v = store_->ReadBoard("g", PeriodKey(p, at), std::nullopt, 10, 0);
        std::vector<std::pair<std::string, std::int64_t>> out;
        for (const Entry& e : v.top) out.emplace_back(e.name, e.score);
        return out;
    };
    using Rows = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(board(Period::Today, kTuesday), (Rows{{"B", 100}, {"A", 50}}));
    EXPECT_EQ(board(Period::Week, kTuesday), (Rows{{"A", 900}, {"B", 100}}));
    EXPECT_EQ(board(Period::Week, kTuesday + 7 * kDay), (Rows{{"B", 70}}));
    EXPECT_EQ(board(Period::AllTime, kTuesday), (Rows{{"A", 900}, {"B", 100}}));
}

TEST_P(StoreTest, PlayersAreFoundByTheirTokenHashAndRenamed) {
    const server::Player p = store_->CreatePlayer("Kim", "h1", kTuesday);
    EXPECT_EQ(store_->FindPlayer("h1")->id, p.id);
    EXPECT_FALSE(store_->FindPlayer("h2"));
    EXPECT_EQ(store_->Rename(p.id, "Lee")->name, "Lee");
    EXPECT_EQ(store_->FindPlayer("h1")->name, "Lee");
    EXPECT_FALSE(store_->Rename(p.id + 100, "Nobody"));
}

TEST_P(StoreTest, MigratingAgainKeepsTheDataAndANewerSchemaIsRefused) {
    const server::Player p = store_->CreatePlayer("Kim", "h1", kTuesday);
    store_->ReportScore(p.id, {"g"}, 5, kTuesday);
    store_->Migrate();
    EXPECT_EQ(store_->SchemaVersion(), Store::kSchemaVersion);
    EXPECT_EQ(store_->ReadBoard("g", "all", std::nullopt, 1, 0).top.at(0).score, 5);
    {
        auto tx = store_->database().Begin(server::Access::Write);
        tx->Query("UPDATE schema_version SET version = 99");
        tx->Commit();
    }
    store_.reset();
    try {
        OpenStore(db_.where(), 1);
        ADD_FAILURE() << "a newer schema opened";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("version 99"), std::string::npos) << e.what();
    }
}

// Ranks come from counts kept per score bucket: they must agree with a plain count of better
// scores wherever the scores fall, across bucket edges, ties, zero and very large scores.
TEST_P(StoreTest, EveryRankIsTheCountOfBetterBestsPlusOne) {
    std::mt19937_64 random(7);
    const std::vector<std::int64_t> edges = {0,
                                             1,
                                             2047,
                                             2048,
                                             2049,
                                             4095,
                                             4096,
                                             4097,
                                             1 << 20,
                                             (std::int64_t{1} << 40) - 1,
                                             std::int64_t{1} << 40,
                                             std::numeric_limits<std::int64_t>::max()};
    auto draw = [&]() -> std::int64_t {
        switch (random() % 4) {
            case 0:
                return edges[random() % edges.size()];
            case 1:
                return static_cast<std::int64_t>(random() % 3000);
            case 2:
                return static_cast<std::int64_t>(random() % 50) * 1000;
            default:
                return static_cast<std::int64_t>(random() >> (random() % 63 + 1));
        }
    };
    std::vector<std::int64_t> ids, best;
    for (int i = 0; i < 120; ++i) {
        ids.push_back(Player("p" + std::to_string(i)));
        best.push_back(-1);
    }
    for (int r = 0; r < 300; ++r) {
        const std::size_t i = random() % ids.size();
        const std::int64_t score = draw();
        store_->ReportScore(ids[i], {"g"}, score, kTuesday + r);
        best[i] = std::max(best[i], score);
    }
    std::int64_t players = 0;
    for (std::int64_t b : best) players += b >= 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const BoardView v = store_->ReadBoard("g", "all", ids[i], 0, 1);
        EXPECT_EQ(v.total, players);
        if (best[i] < 0) {
            EXPECT_FALSE(v.me);
            continue;
        }
        std::int64_t better = 0;
        for (std::int64_t b : best) better += b > best[i];
        ASSERT_TRUE(v.me);
        EXPECT_EQ(v.me->score, best[i]);
        EXPECT_EQ(v.me->rank, better + 1) << "score " << best[i];
        for (const Entry& e : v.around) {
            std::int64_t above = 0;
            for (std::int64_t b : best) above += b > e.score;
            EXPECT_EQ(e.rank, above + 1) << "score " << e.score;
        }
    }
}

// A database as the first released server left it: schema version 1, a player and a score.
TEST_P(StoreTest, AVersionOneDatabaseIsUpgradedKeepingItsBoards) {
    store_.reset();
    server_test::Database old(GetParam());
    {
        const bool pg = GetParam() == Backend::Postgres;
        auto db = pg ? OpenPostgres(old.where(), 1) : OpenSqlite(old.where(), 1);
        auto tx = db->Begin(server::Access::Write);
        const std::string id =
            pg ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
        for (const std::string& sql : std::vector<std::string>{
                 "CREATE TABLE schema_version(version INTEGER NOT NULL)",
                 "INSERT INTO schema_version VALUES (1)",
                 "CREATE TABLE players(id " + id +
                     ", name TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE, created_us BIGINT NOT NULL)",
                 "CREATE TABLE scores(board TEXT NOT NULL, period TEXT NOT NULL, player_id BIGINT NOT NULL"
                 " REFERENCES players(id), score BIGINT NOT NULL, reached_us BIGINT NOT NULL,"
                 " PRIMARY KEY(board, period, player_id))",
                 "CREATE INDEX scores_order ON scores(board, period, score DESC, reached_us, player_id)",
                 "INSERT INTO players(name, token_hash, created_us) VALUES ('Kim', 'h1', 1)",
                 "INSERT INTO scores VALUES ('g', 'all', 1, 77, 5)"})
            tx->Query(sql);
        tx->Commit();
    }
    auto store = OpenStore(old.where(), 2);
    EXPECT_EQ(store->SchemaVersion(), Store::kSchemaVersion);
    const BoardView v = store->ReadBoard("g", "all", 1, 10, 1);
    EXPECT_EQ(v.total, 1);
    ASSERT_TRUE(v.me);
    EXPECT_EQ(v.me->rank, 1);
    ASSERT_EQ(v.top.size(), 1u);
    EXPECT_EQ(v.top[0].name, "Kim");
    EXPECT_EQ(v.top[0].score, 77);
    EXPECT_FALSE(v.top[0].seeded);
    // What version 2 adds works on the upgraded data.
    store->IssueSeed(1, "g", 12345, kTuesday);
    EXPECT_TRUE(store->SeedIssued(1, "g", 12345));
    EXPECT_FALSE(store->SeedIssued(1, "h", 12345));
    store->ReportScore(1, {"g"}, 90, kTuesday, true);
    EXPECT_TRUE(store->ReadBoard("g", "all", std::nullopt, 1, 0).top.at(0).seeded);
}

INSTANTIATE_TEST_SUITE_P(Databases, StoreTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         server_test::BackendName);

}  // namespace
