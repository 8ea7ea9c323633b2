#include "server/Store.hpp"

#include <bit>
#include <charconv>
#include <ctime>
#include <map>
#include <tuple>

namespace server {
namespace {

std::int64_t Int(const std::string& text) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size())
        throw DatabaseError("the database holds a number that is not one: '" + text + "'");
    return v;
}

// Each step takes the schema from the version before it to its own; steps never change
// once released, a new version adds a step.
struct Step {
    int version;
    std::vector<std::string> sqlite;
    std::vector<std::string> postgres;
    // Fills what the new tables hold from the data already there.
    void (*fill)(Transaction&) = nullptr;
};

// Bests are also counted by score bucket, so a rank is a sum of at most a few thousand counts
// and a walk of one bucket's scores, not a count of every better score on the board. Level 0
// buckets a score by its bit length; level 1 splits each of those by the 11 bits after the
// leading one (scores below 2048 get a bucket each). A bucket's scores run up to `high`.
struct Bucket {
    std::int64_t coarse = 0;
    std::int64_t fine = 0;
    std::int64_t high = 0;
};
constexpr std::int64_t kFine = 2048;

Bucket BucketOf(std::int64_t score) {
    if (score <= 0) return {};
    const int bits = std::bit_width(static_cast<std::uint64_t>(score));
    if (bits <= 11) return {bits, bits * kFine + score, score};
    const int shift = bits - 12;
    const std::int64_t m = (score >> shift) & (kFine - 1);
    const std::uint64_t high = (static_cast<std::uint64_t>(kFine + m + 1) << shift) - 1;
    return {bits, bits * kFine + m, static_cast<std::int64_t>(high)};
}

using CountKey = std::tuple<std::string, std::string, int, std::int64_t>;

// Applied in key order, so two transactions never wait on each other's counts in a cycle.
void AddCounts(Transaction& tx, const std::map<CountKey, std::int64_t>& deltas) {
    for (const auto& [key, n] : deltas) {
        if (n == 0) continue;
        const auto& [board, period, level, bucket] = key;
        tx.Query(
            "INSERT INTO rank_counts(board, period, level, bucket, n) VALUES ($1, $2, $3, $4, $5)"
            " ON CONFLICT(board, period, level, bucket) DO UPDATE SET n = rank_counts.n + excluded.n",
            {board, period, std::int64_t{level}, bucket, n});
    }
}

void Count(std::map<CountKey, std::int64_t>& deltas, const std::string& board, const std::string& period,
           std::int64_t score, std::int64_t n) {
    const Bucket b = BucketOf(score);
    deltas[{board, period, 0, b.coarse}] += n;
    deltas[{board, period, 1, b.fine}] += n;
}

void FillCounts(Transaction& tx) {
    std::map<CountKey, std::int64_t> deltas;
    for (const Row& r : tx.Query("SELECT board, period, score FROM scores"))
        Count(deltas, r.at(0), r.at(1), Int(r.at(2)), 1);
    AddCounts(tx, deltas);
}

const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = {
        {1,
         {"CREATE TABLE players(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
          " token_hash TEXT NOT NULL UNIQUE, created_us INTEGER NOT NULL)",
          "CREATE TABLE scores(board TEXT NOT NULL, period TEXT NOT NULL,"
          " player_id INTEGER NOT NULL REFERENCES players(id), score INTEGER NOT NULL,"
          " reached_us INTEGER NOT NULL, PRIMARY KEY(board, period, player_id)) WITHOUT ROWID",
          "CREATE INDEX scores_order ON scores(board, period, score DESC, reached_us, player_id)"},
         {"CREATE TABLE players(id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, name TEXT NOT NULL,"
          " token_hash TEXT NOT NULL UNIQUE, created_us BIGINT NOT NULL)",
          "CREATE TABLE scores(board TEXT NOT NULL, period TEXT NOT NULL,"
          " player_id BIGINT NOT NULL REFERENCES players(id), score BIGINT NOT NULL,"
          " reached_us BIGINT NOT NULL, PRIMARY KEY(board, period, player_id))",
          "CREATE INDEX scores_order ON scores(board, period, score DESC, reached_us, player_id)"}},
        // Seeds the server deals to games played online; a best from such a game is marked.
        {2,
         {"CREATE TABLE seeds(seed INTEGER PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),"
          " board TEXT NOT NULL, issued_us INTEGER NOT NULL)",
          "ALTER TABLE scores ADD COLUMN seeded INTEGER NOT NULL DEFAULT 0"},
         {"CREATE TABLE seeds(seed BIGINT PRIMARY KEY, player_id BIGINT NOT NULL REFERENCES players(id),"
          " board TEXT NOT NULL, issued_us BIGINT NOT NULL)",
          "ALTER TABLE scores ADD COLUMN seeded INTEGER NOT NULL DEFAULT 0"}},
        {3,
         {"CREATE TABLE rank_counts(board TEXT NOT NULL, period TEXT NOT NULL, level INTEGER NOT NULL,"
          " bucket INTEGER NOT NULL, n INTEGER NOT NULL, PRIMARY KEY(board, period, level, bucket)) WITHOUT "
          "ROWID"},
         {"CREATE TABLE rank_counts(board TEXT NOT NULL, period TEXT NOT NULL, level INTEGER NOT NULL,"
          " bucket BIGINT NOT NULL, n BIGINT NOT NULL, PRIMARY KEY(board, period, level, bucket))"},
         FillCounts},
    };
    return steps;
}

Entry EntryFrom(const Row& r) {
    Entry e;
    e.player = Int(r.at(0));
    e.name = r.at(1);
    e.score = Int(r.at(2));
    e.reachedUs = Int(r.at(3));
    e.seeded = Int(r.at(4)) != 0;
    return e;
}

const std::string kEntryColumns =
    "SELECT s.player_id, p.name, s.score, s.reached_us, s.seeded FROM scores s JOIN players p"
    " ON p.id = s.player_id"
    " WHERE s.board = $1 AND s.period = $2";

}  // namespace

std::string PeriodKey(Period period, std::int64_t nowUs) {
    if (period == Period::AllTime) return "all";
    const std::time_t seconds = static_cast<std::time_t>(nowUs / 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    // ISO weeks start on Monday and belong to the year that holds their Thursday.
    std::strftime(text, sizeof text, period == Period::Today ? "d%Y-%m-%d" : "w%G-W%V", &utc);
    return text;
}

Store::Store(std::unique_ptr<Database> db) : db_(std::move(db)) {}

int Store::SchemaVersion() {
    auto tx = db_->Begin(Access::Statement);
    auto rows = tx->Query("SELECT version FROM schema_version");
    return rows.empty() ? 0 : static_cast<int>(Int(rows[0].at(0)));
}

void Store::Migrate() {
    auto tx = db_->Begin(Access::Write);
    const bool pg = db_->dialect() == Dialect::Postgres;
    // Several servers may start at once on one PostgreSQL: one migrates, the others wait.
    if (pg) tx->Query("SELECT pg_advisory_xact_lock(7007001)");
    tx->Query("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
    auto rows = tx->Query("SELECT version FROM schema_version");
    int version = rows.empty() ? 0 : static_cast<int>(Int(rows[0].at(0)));
    if (rows.empty()) tx->Query("INSERT INTO schema_version(version) VALUES (0)");
    if (version > kSchemaVersion)
        throw DatabaseError("the database's schema is version " + std::to_string(version) +
                            ", newer than this server's " + std::to_string(kSchemaVersion) +
                            ": run a newer numbrick-server");
    for (const Step& step : Steps()) {
        if (step.version <= version) continue;
        for (const std::string& sql : pg ? step.postgres : step.sqlite) tx->Query(sql);
        if (step.fill) step.fill(*tx);
        tx->Query("UPDATE schema_version SET version = $1", {std::int64_t{step.version}});
        version = step.version;
    }
    tx->Commit();
}

Player Store::CreatePlayer(const std::string& name, const std::string& tokenHash, std::int64_t nowUs) {
    auto tx = db_->Begin(Access::Write);
    auto rows =
        tx->Query("INSERT INTO players(name, token_hash, created_us) VALUES ($1, $2, $3) RETURNING id",
                  {name, tokenHash, nowUs});
    tx->Commit();
    return {Int(rows.at(0).at(0)), name};
}

std::optional<Player> Store::FindPlayer(const std::string& tokenHash) {
    auto tx = db_->Begin(Access::Statement);
    auto rows = tx->Query("SELECT id, name FROM players WHERE token_hash = $1", {tokenHash});
    if (rows.empty()) return std::nullopt;
    return Player{Int(rows[0].at(0)), rows[0].at(1)};
}

std::optional<Player> Store::Rename(std::int64_t player, const std::string& name) {
    auto tx = db_->Begin(Access::Write);
    auto rows = tx->Query("UPDATE players SET name = $1 WHERE id = $2 RETURNING id", {name, player});
    tx->Commit();
    if (rows.empty()) return std::nullopt;
    return Player{player, name};
}

std::int64_t Store::ReportScore(std::int64_t player, const std::vector<std::string>& boards,
                                std::int64_t score, std::int64_t nowUs, bool seeded) {
    auto tx = db_->Begin(Access::Write);
    // One player's reports take turns, so the best each replaces is the one it read. (SQLite
    // lets one writer in at a time anyway.)
    if (db_->dialect() == Dialect::Postgres)
        tx->Query("SELECT id FROM players WHERE id = $1 FOR UPDATE", {player});
    std::map<CountKey, std::int64_t> deltas;
    for (const std::string& board : boards)
        for (Period period : {Period::AllTime, Period::Today, Period::Week}) {
            const std::string key = PeriodKey(period, nowUs);
            auto old =
                tx->Query("SELECT score FROM scores WHERE board = $1 AND period = $2 AND player_id = $3",
                          {board, key, player});
            if (!old.empty() && Int(old[0].at(0)) >= score) continue;
            tx->Query(
                "INSERT INTO scores(board, period, player_id, score, reached_us, seeded)"
                " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT(board, period, player_id) DO UPDATE"
                " SET score = excluded.score, reached_us = excluded.reached_us, seeded = excluded.seeded",
                {board, key, player, score, nowUs, std::int64_t{seeded ? 1 : 0}});
            if (!old.empty()) Count(deltas, board, key, Int(old[0].at(0)), -1);
            Count(deltas, board, key, score, 1);
        }
    AddCounts(*tx, deltas);
    auto rows = tx->Query("SELECT score FROM scores WHERE board = $1 AND period = 'all' AND player_id = $2",
                          {boards.at(0), player});
    tx->Commit();
    return Int(rows.at(0).at(0));
}

BoardView Store::ReadBoard(const std::string& board, const std::string& periodKey,
                           std::optional<std::int64_t> player, int top, int around) {
    auto tx = db_->Begin(Access::Snapshot);
    BoardView view;
    auto one = [&](const std::string& sql, const std::vector<Param>& params) {
        return Int(tx->Query(sql, params).at(0).at(0));
    };
    view.total =
        one("SELECT COALESCE(sum(n), 0) FROM rank_counts WHERE board = $1 AND period = $2 AND level = 0",
            {board, periodKey});
    // 1 + the bests above `score`: whole buckets above its own, then the better ones in it.
    auto rankAbove = [&](std::int64_t score) {
        const Bucket b = BucketOf(score);
        return 1 + one("SELECT (SELECT COALESCE(sum(n), 0) FROM rank_counts WHERE board = $1 AND period = $2"
                       " AND level = 0 AND bucket > $3) + (SELECT COALESCE(sum(n), 0) FROM rank_counts"
                       " WHERE board = $1 AND period = $2 AND level = 1 AND bucket > $4 AND bucket < $5)"
                       " + (SELECT count(*) FROM scores WHERE board = $1 AND period = $2 AND score > $6"
                       " AND score <= $7)",
                       {board, periodKey, b.coarse, b.fine, (b.coarse + 1) * kFine, score, b.high});
    };
    // Rows in board order from `position`: equal scores share the rank of the first of them.
    auto number = [&](std::vector<Entry>& rows, std::int64_t position, std::int64_t firstRank) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].position = position + static_cast<std::int64_t>(i);
            rows[i].rank = i == 0
                               ? firstRank
                               : (rows[i].score == rows[i - 1].score ? rows[i - 1].rank : rows[i].position);
        }
    };

    for (const Row& r :
         tx->Query(kEntryColumns + " ORDER BY s.score DESC, s.reached_us, s.player_id LIMIT $3",
                   {board, periodKey, std::int64_t{top}}))
        view.top.push_back(EntryFrom(r));
    number(view.top, 1, 1);

    if (player) {
        auto mine = tx->Query(kEntryColumns + " AND s.player_id = $3", {board, periodKey, *player});
        if (!mine.empty()) {
            Entry me = EntryFrom(mine[0]);
            me.rank = rankAbove(me.score);
            const std::vector<Param> at = {board, periodKey, me.score, me.reachedUs, me.player};
            me.position =
                me.rank +
                Int(tx->Query("SELECT count(*) FROM scores WHERE board = $1 AND period = $2 AND score = $3"
                              " AND (reached_us < $4 OR (reached_us = $4 AND player_id < $5))",
                              at)
                        .at(0)
                        .at(0));
            view.me = me;
            if (around > 0) {
                std::vector<Param> window = at;
                window.push_back(std::int64_t{around});
                std::vector<Entry> rows;
                // Those just above, read upwards from the player, then put back in board order.
                for (const Row& r : tx->Query(
                         kEntryColumns + " AND s.score >= $3 AND NOT (s.score = $3 AND (s.reached_us > $4 OR"
                                         " (s.reached_us = $4 AND s.player_id >= $5)))"
                                         " ORDER BY s.score, s.reached_us DESC, s.player_id DESC LIMIT $6",
                         window))
                    rows.insert(rows.begin(), EntryFrom(r));
                const std::int64_t first = me.position - static_cast<std::int64_t>(rows.size());
                rows.push_back(me);
                for (const Row& r : tx->Query(
                         kEntryColumns + " AND s.score <= $3 AND NOT (s.score = $3 AND (s.reached_us < $4 OR"
                                         " (s.reached_us = $4 AND s.player_id <= $5)))"
                                         " ORDER BY s.score DESC, s.reached_us, s.player_id LIMIT $6",
                         window))
                    rows.push_back(EntryFrom(r));
                number(rows, first, rows.front().score == me.score ? me.rank : rankAbove(rows.front().score));
                view.around = std::move(rows);
            }
        }
    }
    tx->Commit();
    return view;
}

void Store::IssueSeed(std::int64_t player, const std::string& board, std::int64_t seed, std::int64_t nowUs) {
    auto tx = db_->Begin(Access::Write);
    tx->Query("INSERT INTO seeds(seed, player_id, board, issued_us) VALUES ($1, $2, $3, $4)",
              {seed, player, board, nowUs});
    tx->Commit();
}

bool Store::SeedIssued(std::int64_t player, const std::string& board, std::int64_t seed) {
    auto tx = db_->Begin(Access::Statement);
    return !tx->Query("SELECT 1 FROM seeds WHERE seed = $1 AND player_id = $2 AND board = $3",
                      {seed, player, board})
                .empty();
}

void Store::RecountRanks() {
    auto tx = db_->Begin(Access::Write);
    tx->Query("DELETE FROM rank_counts");
    FillCounts(*tx);
    tx->Commit();
}

void Store::Ping() {
    auto tx = db_->Begin(Access::Statement);
    tx->Query("SELECT 1");
    tx->Commit();
}

std::unique_ptr<Store> OpenStore(const std::string& where, int connections) {
    const bool pg = where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
    auto store =
        std::make_unique<Store>(pg ? OpenPostgres(where, connections) : OpenSqlite(where, connections));
    store->Migrate();
    return store;
}

}  // namespace server
