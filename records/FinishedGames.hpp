#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace game {

// Each game's ten best finished games, its score and the day it ended, kept under the
// preference key "finishedGames" as {"<game id>": [{"score": n, "date": "YYYY-MM-DD"}, ...]}.
class FinishedGames {
  public:
    static constexpr const char* kKey = "finishedGames";
    static constexpr int kKept = 10;

    struct Entry {
        int score = 0;
        std::string date;
        bool operator==(const Entry&) const = default;
    };

    // Best first; of equal scores the earlier game first. Entries that cannot be read are
    // skipped; a stored value that is no object is kept aside and read as empty.
    static std::vector<Entry> Best(std::string_view gameId);
    // Adds a finished game when it is among the best kKept of its game.
    static void Record(std::string_view gameId, int score, const std::string& date);
    // Today's local date as YYYY-MM-DD.
    static std::string LocalDate();
};

}  // namespace game
