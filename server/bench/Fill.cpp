// Fills an empty server database with N players, each with a best on one board, and writes
// some of their tokens to a file for the load generator. Player i's token is the SHA-256 of
// "bench-i", so a benchmark can sign in as anyone without the server handing tokens out.
#include <fstream>
#include <iostream>
#include <string>

#include "games/falling/rules/Replay.hpp"
#include "server/Store.hpp"
#include "server/Tokens.hpp"

namespace server {
namespace {

// The same spread of scores in C++ and in SQL: 0 to 999,999, many ties.
constexpr const char* kScoreSql = "((i * 2654435761) % 1000000007) % 1000000";
std::int64_t ScoreOf(std::int64_t i) { return ((i * 2654435761LL) % 1000000007LL) % 1000000; }

int Fill(const std::string& where, std::int64_t players, const std::string& board, const std::string& tokens,
         std::int64_t keep) {
    auto store = OpenStore(where, 1);
    Database& db = store->database();
    {
        auto tx = db.Begin(Access::Write);
        if (tx->Query("SELECT count(*) FROM players").at(0).at(0) != "0") {
            std::cerr << "numbrick-server-fill: the database already has players\n";
            return 1;
        }
        if (db.dialect() == Dialect::Postgres) {
            // Built inside PostgreSQL: a million round trips would take longer than the benchmark.
            tx->Query(
                "INSERT INTO players(name, token_hash, created_us) SELECT 'bench ' || i,"
                " encode(sha256(convert_to(encode(sha256(convert_to('bench-' || i, 'UTF8')), 'hex'), "
                "'UTF8')),"
                " 'hex'), 0 FROM generate_series(1, $1::bigint) AS i ORDER BY i",
                {players});
            tx->Query(std::string("INSERT INTO scores(board, period, player_id, score, reached_us, seeded)"
                                  " SELECT $1, 'all', i, ") +
                          kScoreSql + ", i, 0 FROM generate_series(1, $2::bigint) AS i",
                      {board, players});
        } else {
            for (std::int64_t i = 1; i <= players; ++i) {
                const std::string token = HashToken("bench-" + std::to_string(i));
                tx->Query("INSERT INTO players(id, name, token_hash, created_us) VALUES ($1, $2, $3, 0)",
                          {i, "bench " + std::to_string(i), HashToken(token)});
                tx->Query(
                    "INSERT INTO scores(board, period, player_id, score, reached_us, seeded)"
                    " VALUES ($1, 'all', $2, $3, $2, 0)",
                    {board, i, ScoreOf(i)});
            }
        }
        tx->Commit();
    }
    store->RecountRanks();
    std::ofstream out(tokens);
    const std::int64_t step = std::max<std::int64_t>(1, players / std::max<std::int64_t>(1, keep));
    for (std::int64_t i = 1; i <= players; i += step) out << HashToken("bench-" + std::to_string(i)) << "\n";
    return out ? 0 : 1;
}

// A score report of a real falling-bricks game, the longest of some seeds a simple player
// reaches: it lands each brick on or beside an equal one where it can, else as low as it can.
int WriteReport(const std::string& file) {
    namespace f = game::rules::falling;
    game::rules::GameLog longest;
    std::int64_t score = 0;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        f::State state = f::Deal(f::Config::Standard(), seed);
        game::rules::GameLog log = f::NewLog(f::Config::Standard(), seed);
        while (!f::IsOver(state) && log.moves.size() < 500) {
            const auto landings = f::Landings(state);
            if (landings.empty()) break;
            game::Cell pick = landings.front();
            int best = -1000;
            for (const game::Cell c : landings) {
                auto equal = [&](int x, int y) {
                    return state.board.inBounds(x, y) && state.board(x, y) == state.falling;
                };
                const int value =
                    (equal(c.x, c.y - 1) * 4 + equal(c.x - 1, c.y) * 2 + equal(c.x + 1, c.y) * 2) * 10 - c.y;
                if (value > best) best = value, pick = c;
            }
            state = f::Apply(state, f::Move{pick}).state;
            log.moves.push_back(f::Move{pick}.ToJson());
        }
        if (log.moves.size() > longest.moves.size()) longest = log, score = state.score;
    }
    std::ofstream(file) << game::rules::Json{{"score", score}, {"log", longest.ToJsonValue()}}.dump();
    std::cerr << "report: a falling-bricks game of " << longest.moves.size() << " moves, score " << score
              << "\n";
    return 0;
}

}  // namespace
}  // namespace server

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::cerr << "usage: numbrick-server-fill DB PLAYERS BOARD TOKENS-FILE TOKENS-KEPT [REPORT-FILE]\n";
        return 2;
    }
    try {
        if (argc == 7 && server::WriteReport(argv[6]) != 0) return 1;
        return server::Fill(argv[1], std::stoll(argv[2]), argv[3], argv[4], std::stoll(argv[5]));
    } catch (const std::exception& e) {
        std::cerr << "numbrick-server-fill: " << e.what() << "\n";
        return 1;
    }
}
