// Scores with real proofs: games played with the group-tap game's own rules, reported to a
// real server on both databases, accepted only when their logs replay to them.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "games/grouptap/rules/Rules.hpp"
#include "server/Backend.hpp"
#include "server/PlayedGames.hpp"

namespace {

using namespace server_test;

class ProofTest : public testing::TestWithParam<Backend> {
  protected:
    ProofTest() : db_(GetParam()) {}

    void Start() {
        server_ = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--db", db_.where(), "--address-rate", "0", "--player-rate", "0"},
            (db_.dir() / "server.log").string());
        ASSERT_TRUE(server_->running());
        http_ = server_->Client();
    }
    std::string NewPlayer(const std::string& name) {
        auto r = http_->Post("/v1/players", Json{{"name", name}}.dump(), "application/json");
        EXPECT_TRUE(r && r->status == 201);
        return Body(r).value("token", std::string());
    }
    httplib::Result Send(const std::string& token, std::int64_t score, const game::rules::GameLog& log) {
        return http_->Post("/v1/boards/tap/scores", Bearer(token), Report(score, log), "application/json");
    }
    Json Board(const std::string& board, const std::string& token = "") {
        return Body(token.empty() ? http_->Get("/v1/boards/" + board + "?top=10&around=1")
                                  : http_->Get("/v1/boards/" + board + "?top=10&around=1", Bearer(token)));
    }

    Database db_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<httplib::Client> http_;
};

TEST_P(ProofTest, AGameWhoseLogReplaysToItsScoreIsOnItsBoardAndTheBestBoard) {
    Start();
    const PlayedGame game = PlayTap(7, 200);
    ASSERT_GT(game.score(), 0);
    const std::string token = NewPlayer("Kim");
    auto r = Send(token, game.score(), game.log);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(Body(r)["score"], game.score());
    EXPECT_EQ(Body(r)["best"], game.score());
    EXPECT_EQ(Body(r)["moves"], game.log.moves.size());
    EXPECT_EQ(Body(r)["seeded"], false);

    for (const char* board : {"tap", "best"}) {
        const Json b = Board(board, token);
        EXPECT_EQ(b["total"], 1) << board;
        EXPECT_EQ(b["top"][0]["name"], "Kim");
        EXPECT_EQ(b["top"][0]["score"], game.score());
        EXPECT_EQ(b["me"]["rank"], 1);
    }
    for (const char* period : {"today", "week"})
        EXPECT_EQ(Body(http_->Get(std::string("/v1/boards/tap?period=") + period))["top"][0]["score"],
                  game.score());

    // An earlier moment of the same game is no new best.
    auto earlier = Send(token, game.scores[10], game.Prefix(11));
    ASSERT_EQ(earlier->status, 200) << earlier->body;
    EXPECT_EQ(Body(earlier)["best"], game.score());
    EXPECT_EQ(Board("tap")["top"][0]["score"], game.score());
}

TEST_P(ProofTest, AForgedScoreOrATamperedLogIsRefusedAndLeavesTheBoardAlone) {
    Start();
    const PlayedGame game = PlayTap(11, 150);
    ASSERT_GT(game.log.moves.size(), 20u);
    const std::string token = NewPlayer("Kim");
    ASSERT_EQ(Send(token, game.scores[19], game.Prefix(20))->status, 200);

    auto forged = Send(token, game.score() + 1, game.log);
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 422);
    EXPECT_EQ(Body(forged)["reason"], "wrong_score");
    EXPECT_NE(Body(forged)["message"].get<std::string>().find(std::to_string(game.score())),
              std::string::npos);

    game::rules::GameLog tampered = game.log;
    tampered.moves[12] = game::rules::Json::array({99, 99});
    auto bad = Send(token, game.score(), tampered);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 422);
    EXPECT_EQ(Body(bad)["reason"], "illegal_move");
    EXPECT_EQ(Body(bad)["move"], 12);

    // A cheaper game than the carousel's is no proof either.
    game::rules::GameLog small = game.log;
    small.config["width"] = 3;
    auto cheap = Send(token, game.score(), small);
    EXPECT_EQ(cheap->status, 422);
    EXPECT_EQ(Body(cheap)["reason"], "unreadable");

    // A log that starts from a board it did not deal (a record kept from before logs) proves
    // nothing: its start could say any board and any score.
    game::rules::GameLog stored;
    stored.game = "tap";
    stored.config = game.log.config;
    stored.seed = 5;
    game::rules::grouptap::State claimedStart = game::rules::grouptap::Deal({}, 5);
    claimedStart.score = 1000000;
    stored.start = claimedStart.ToJson();
    ASSERT_TRUE(game::rules::Verify(stored).ok) << "the rules replay it, from the record";
    auto undealt = Send(token, 1000000, stored);
    ASSERT_TRUE(undealt);
    EXPECT_EQ(undealt->status, 422);
    EXPECT_EQ(Body(undealt)["reason"], "not_dealt");

    EXPECT_EQ(Board("tap")["top"][0]["score"], game.scores[19]);
    auto metrics = http_->Get("/metrics");
    EXPECT_NE(metrics->body.find("numbrick_proofs_rejected_total{reason=\"wrong_score\"} 1"),
              std::string::npos);
    EXPECT_NE(metrics->body.find("numbrick_proofs_rejected_total{reason=\"illegal_move\"} 1"),
              std::string::npos)
        << metrics->body;
    EXPECT_NE(metrics->body.find("numbrick_scores_accepted_total 1"), std::string::npos);
}

TEST_P(ProofTest, PlayersRankByTheirBestsAndSeeEachOther) {
    Start();
    std::vector<PlayedGame> games;
    for (std::uint64_t seed = 1; games.size() < 3; ++seed) {
        PlayedGame g = PlayTap(seed, 120);
        if (games.empty() || g.score() != games.back().score()) games.push_back(std::move(g));
    }
    std::sort(games.begin(), games.end(), [](const auto& a, const auto& b) { return a.score() > b.score(); });
    const std::string high = NewPlayer("High"), middle = NewPlayer("Middle"), low = NewPlayer("Low");
    ASSERT_EQ(Send(low, games[2].score(), games[2].log)->status, 200);
    ASSERT_EQ(Send(high, games[0].score(), games[0].log)->status, 200);
    ASSERT_EQ(Send(middle, games[1].score(), games[1].log)->status, 200);
    // Equal scores share a rank, the first to reach it listed first.
    const std::string twin = NewPlayer("Twin");
    ASSERT_EQ(Send(twin, games[1].score(), games[1].log)->status, 200);

    const Json b = Board("tap", twin);
    std::vector<std::string> names;
    std::vector<int> ranks;
    for (const Json& e : b["top"]) names.push_back(e["name"]), ranks.push_back(e["rank"]);
    EXPECT_EQ(names, (std::vector<std::string>{"High", "Middle", "Twin", "Low"}));
    EXPECT_EQ(ranks, (std::vector<int>{1, 2, 2, 4}));
    EXPECT_EQ(b["me"]["rank"], 2);
    EXPECT_EQ(b["me"]["position"], 3);
    std::vector<std::string> around;
    for (const Json& e : b["around"]) around.push_back(e["name"]);
    EXPECT_EQ(around, (std::vector<std::string>{"Middle", "Twin", "Low"}));
}

TEST_P(ProofTest, AGameDealtFromTheServersSeedIsMarkedSeeded) {
    Start();
    const std::string kim = NewPlayer("Kim"), lee = NewPlayer("Lee");
    auto dealt = http_->Post("/v1/boards/tap/seeds", Bearer(kim), "", "application/json");
    ASSERT_TRUE(dealt);
    ASSERT_EQ(dealt->status, 201);
    const std::uint64_t seed = Body(dealt)["seed"];
    const PlayedGame game = PlayTap(seed, 60);
    // Someone else's seed proves nothing about how the game was picked.
    auto copied = Send(lee, game.score(), game.log);
    ASSERT_EQ(copied->status, 200);
    EXPECT_EQ(Body(copied)["seeded"], false);
    auto own = Send(kim, game.score(), game.log);
    ASSERT_EQ(own->status, 200);
    EXPECT_EQ(Body(own)["seeded"], true);
    const Json b = Board("tap");
    ASSERT_EQ(b["top"].size(), 2u);
    EXPECT_EQ(b["top"][0]["name"], "Lee");  // reached the score first
    EXPECT_EQ(b["top"][0]["seeded"], false);
    EXPECT_EQ(b["top"][1]["seeded"], true);
}

// Reports of real games from several players at once; the server dies mid-way. Every score it
// answered 200 is on the board after the restart.
TEST_P(ProofTest, KilledWhileScoresArriveItKeepsEveryScoreItAnswered) {
    Start();
    constexpr int kPlayers = 8;
    std::vector<PlayedGame> games;
    std::vector<std::string> tokens;
    for (int i = 0; i < kPlayers; ++i) {
        games.push_back(PlayTap(100 + i, 300));
        tokens.push_back(NewPlayer("p" + std::to_string(i)));
    }
    std::vector<std::int64_t> answered(kPlayers, -1);
    std::mutex mutex;
    std::atomic<int> answers = 0;
    std::vector<std::thread> load;
    for (int i = 0; i < kPlayers; ++i)
        load.emplace_back([&, i] {
            auto http = server_->Client();
            // As a client does: each new best, with the log so far.
            for (std::size_t m = 1; m <= games[i].log.moves.size(); ++m) {
                if (m > 1 && games[i].scores[m - 1] == games[i].scores[m - 2]) continue;
                auto r = http->Post("/v1/boards/tap/scores", Bearer(tokens[i]),
                                    Report(games[i].scores[m - 1], games[i].Prefix(m)), "application/json");
                if (!r || r->status != 200) return;
                std::lock_guard lock(mutex);
                answered[i] = std::max(answered[i], games[i].scores[m - 1]);
                ++answers;
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (answers < 150 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool loaded = answers >= 150;
    EXPECT_EQ(server_->Stop(SIGKILL), 128 + SIGKILL);
    for (auto& t : load) t.join();
    ASSERT_TRUE(loaded) << "the reports never got going";

    Start();
    for (int i = 0; i < kPlayers; ++i) {
        if (answered[i] < 0) continue;
        const Json me = Board("tap", tokens[i])["me"];
        ASSERT_TRUE(me.is_object()) << "player " << i << " answered " << answered[i]
                                    << " is not on the board";
        EXPECT_GE(me["score"].get<std::int64_t>(), answered[i]) << "player " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, ProofTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace
