#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/Database.hpp"

namespace server {

struct Player {
    std::int64_t id = 0;
    std::string name;
};

// One line of a board. `rank` is shared by equal scores ("1, 2, 2, 4"); `position` orders
// them by who reached the score first.
struct Entry {
    std::int64_t rank = 0;
    std::int64_t position = 0;
    std::int64_t player = 0;
    std::string name;
    std::int64_t score = 0;
    std::int64_t reachedUs = 0;
    // The game was dealt from a seed this server gave the player, not one the game chose.
    bool seeded = false;
};

struct BoardView {
    std::int64_t total = 0;
    std::vector<Entry> top;
    // The asking player's entry and the entries just above and below it.
    std::optional<Entry> me;
    std::vector<Entry> around;
};

// The boards each player's best is kept on: all time, the UTC day and the ISO week.
enum class Period { AllTime, Today, Week };
// The key a period is stored under at `nowUs` (microseconds since 1970, UTC).
std::string PeriodKey(Period period, std::int64_t nowUs);

// Players and their bests, on either database, through the same SQL.
class Store {
  public:
    // The newest schema this program knows; Migrate brings an older database up to it.
    static constexpr int kSchemaVersion = 3;

    explicit Store(std::unique_ptr<Database> db);

    // Throws for a database whose schema is newer than this program's.
    void Migrate();
    int SchemaVersion();

    Player CreatePlayer(const std::string& name, const std::string& tokenHash, std::int64_t nowUs);
    std::optional<Player> FindPlayer(const std::string& tokenHash);
    std::optional<Player> Rename(std::int64_t player, const std::string& name);

    // Keeps `score` as the player's best on each board for all time, the day and the week
    // of `nowUs`, where it beats the best kept; answers the player's all-time best on the
    // first board. Committed before it returns.
    std::int64_t ReportScore(std::int64_t player, const std::vector<std::string>& boards, std::int64_t score,
                             std::int64_t nowUs, bool seeded = false);

    // A seed dealt to a player for a new game on `board`; a report whose log starts from it
    // counts as played online.
    void IssueSeed(std::int64_t player, const std::string& board, std::int64_t seed, std::int64_t nowUs);
    bool SeedIssued(std::int64_t player, const std::string& board, std::int64_t seed);

    BoardView ReadBoard(const std::string& board, const std::string& periodKey,
                        std::optional<std::int64_t> player, int top, int around);

    // Counts every board's bests per score bucket again, after rows were loaded by hand.
    void RecountRanks();

    // One cheap query: the database answers.
    void Ping();
    Database& database() { return *db_; }

  private:
    std::unique_ptr<Database> db_;
};

std::unique_ptr<Store> OpenStore(const std::string& where, int connections);

}  // namespace server
