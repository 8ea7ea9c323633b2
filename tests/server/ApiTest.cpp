// The API of a real server process on loopback, on the embedded SQLite and on PostgreSQL.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/Backend.hpp"

namespace {

using namespace server_test;

class ApiTest : public testing::TestWithParam<Backend> {
  protected:
    ApiTest() : db_(GetParam()) {}

    void Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--db", db_.where(), "--verbose"};
        args.insert(args.end(), extra.begin(), extra.end());
        server_ = std::make_unique<ServerProcess>(args, log());
        ASSERT_TRUE(server_->running()) << Log();
        http_ = server_->Client();
    }
    std::string log() const { return (db_.dir() / "server.log").string(); }
    std::string Log() const {
        std::ifstream in(log());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A new player: id and token.
    std::pair<std::int64_t, std::string> NewPlayer(const std::string& name) {
        auto r = http_->Post("/v1/players", Json{{"name", name}}.dump(), "application/json");
        EXPECT_TRUE(r && r->status == 201) << (r ? r->body : "no answer");
        const Json j = Body(r);
        return {j.value("id", std::int64_t{0}), j.value("token", std::string())};
    }
    std::string Metric(const std::string& line) {
        auto r = http_->Get("/metrics");
        std::istringstream in(r ? r->body : "");
        for (std::string l; std::getline(in, l);)
            if (l.rfind(line + " ", 0) == 0) return l.substr(line.size() + 1);
        return "";
    }
    // A request is counted just after its answer is sent, on the thread that served it: the
    // metric of one just answered may take a moment to show.
    std::string MetricOnceCounted(const std::string& line, const std::string& expected) {
        std::string value;
        for (int i = 0; i < 200 && (value = Metric(line)) != expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return value;
    }

    Database db_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<httplib::Client> http_;
};

TEST_P(ApiTest, APlayerIsCreatedKnownByTokenAloneAndRenamed) {
    Start();
    auto [id, token] = NewPlayer("  Kim 민수 ");
    EXPECT_GT(id, 0);
    ASSERT_EQ(token.size(), 64u);
    auto [id2, token2] = NewPlayer("Lee");
    EXPECT_NE(id2, id);
    EXPECT_NE(token2, token);

    auto me = http_->Get("/v1/players/me", Bearer(token));
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 200);
    EXPECT_EQ(Body(me), (Json{{"id", id}, {"name", "Kim 민수"}}));

    auto renamed = http_->Patch("/v1/players/me", Bearer(token), R"({"name":"Park"})", "application/json");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->status, 200);
    EXPECT_EQ(Body(http_->Get("/v1/players/me", Bearer(token)))["name"], "Park");
    EXPECT_EQ(Body(http_->Get("/v1/players/me", Bearer(token2)))["name"], "Lee");

    // Neither the log nor the database holds the token itself.
    EXPECT_EQ(Log().find(token), std::string::npos);
    if (GetParam() == Backend::Sqlite) {
        std::ifstream file(db_.where(), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        std::ifstream wal(db_.where() + "-wal", std::ios::binary);
        bytes << wal.rdbuf();
        EXPECT_EQ(bytes.str().find(token), std::string::npos);
    }
}

TEST_P(ApiTest, NamesOutsideTheRulesAreRefusedAndTheOldNameStays) {
    Start();
    auto [id, token] = NewPlayer("Kim");
    const std::vector<std::string> bad = {
        R"({"name":""})",         R"({"name":"   "})",      R"({"name":"abcdefghijklmnopqrstuvwxy"})",
        R"({"name":"a\u0007b"})", R"({"name":"a\u202eb"})", "{\"name\":\"\xff\xfe\"}",
        R"({"name":5})",          R"({"nom":"x"})"};
    for (const std::string& body : bad) {
        auto created = http_->Post("/v1/players", body, "application/json");
        ASSERT_TRUE(created);
        EXPECT_EQ(created->status, 400) << body;
        EXPECT_FALSE(Body(created).value("message", std::string()).empty()) << body;
        auto renamed = http_->Patch("/v1/players/me", Bearer(token), body, "application/json");
        ASSERT_TRUE(renamed);
        EXPECT_EQ(renamed->status, 400) << body;
    }
    EXPECT_EQ(Body(http_->Get("/v1/players/me", Bearer(token)))["name"], "Kim");
    EXPECT_EQ(Body(http_->Get("/v1/boards/best?top=100")).value("total", -1), 0);
}

TEST_P(ApiTest, AMissingOrBadTokenIsRefusedWhereverOneIsNeeded) {
    Start();
    auto [id, token] = NewPlayer("Kim");
    std::string other = token;
    other[0] = other[0] == 'a' ? 'b' : 'a';
    const std::vector<httplib::Headers> wrong = {{},
                                                 {{"Authorization", "Bearer " + other}},
                                                 {{"Authorization", "Bearer nope"}},
                                                 {{"Authorization", "Basic " + token}},
                                                 {{"Authorization", token}}};
    const std::string report = R"({"score":1,"log":{"v":1,"game":"g","config":{},"seed":1,"moves":[]}})";
    for (const auto& h : wrong) {
        std::vector<httplib::Result> answers;
        answers.push_back(http_->Get("/v1/players/me", h));
        answers.push_back(http_->Patch("/v1/players/me", h, R"({"name":"x"})", "application/json"));
        answers.push_back(http_->Post("/v1/boards/g/scores", h, report, "application/json"));
        for (const auto& r : answers) {
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 401);
            EXPECT_EQ(Body(r)["error"], "unauthorized");
        }
    }
    // A board is public, but a token that is given must be good.
    EXPECT_EQ(http_->Get("/v1/boards/best")->status, 200);
    EXPECT_EQ(http_->Get("/v1/boards/best", wrong[1])->status, 401);
    EXPECT_EQ(Body(http_->Get("/v1/players/me", Bearer(token)))["name"], "Kim");
}

TEST_P(ApiTest, BodiesPastTheLimitsAreRefusedWithoutHarm) {
    Start({"--max-body", "4096"});
    auto [id, token] = NewPlayer("Kim");
    auto big = http_->Post("/v1/players", std::string(5000, ' '), "application/json");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_EQ(Body(big)["error"], "too_large");

    const std::string deep = "{\"name\":" + std::string(30, '[') + std::string(30, ']') + "}";
    for (const auto& [body, why] : std::vector<std::pair<std::string, std::string>>{
             {deep, "deeper"}, {"{\"name\":", "not JSON"}, {"[\"Kim\"]", "not a JSON object"}}) {
        auto r = http_->Post("/v1/players", body, "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << body;
        EXPECT_NE(Body(r).value("message", std::string()).find(why), std::string::npos) << r->body;
    }
    auto scoreDeep = http_->Post("/v1/boards/g/scores", Bearer(token), deep, "application/json");
    EXPECT_EQ(scoreDeep->status, 400);
    EXPECT_EQ(Body(http_->Get("/v1/players/me", Bearer(token)))["name"], "Kim");
    EXPECT_EQ(http_->Get("/healthz")->status, 200);
}

TEST_P(ApiTest, AScoreWithoutAProofThatReplaysIsRefusedAndCounted) {
    Start();
    auto [id, token] = NewPlayer("Kim");
    struct Case {
        std::string body;
        int status;
        std::string reason;
    };
    const std::string log = R"({"v":1,"game":"g","config":{},"seed":1,"moves":[]})";
    const Case cases[] = {
        {R"({"log":)" + log + "}", 400, ""},
        {R"({"score":"12","log":)" + log + "}", 400, ""},
        {R"({"score":12.5,"log":)" + log + "}", 400, ""},
        {R"({"score":12})", 422, "unreadable"},
        {R"({"score":12,"log":"moves"})", 422, "unreadable"},
        {R"({"score":12,"log":{"v":99,"game":"g","config":{},"seed":1,"moves":[]}})", 422, "unreadable"},
        {R"({"score":12,"log":{"v":1,"game":"other","config":{},"seed":1,"moves":[]}})", 422, "wrong_board"},
        {R"({"score":12,"log":)" + log + "}", 422, "unknown_game"},
    };
    for (const Case& c : cases) {
        auto r = http_->Post("/v1/boards/g/scores", Bearer(token), c.body, "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << c.body << " -> " << r->body;
        if (!c.reason.empty()) {
            EXPECT_EQ(Body(r)["reason"], c.reason) << r->body;
            EXPECT_FALSE(Body(r).value("message", std::string()).empty());
        }
    }
    // The best-score board takes no reports of its own.
    auto best = http_->Post("/v1/boards/best/scores", Bearer(token), cases[7].body, "application/json");
    EXPECT_EQ(best->status, 400);

    EXPECT_EQ(Metric(R"(numbrick_proofs_rejected_total{reason="unreadable"})"), "3");
    EXPECT_EQ(Metric(R"(numbrick_proofs_rejected_total{reason="wrong_board"})"), "1");
    EXPECT_EQ(Metric(R"(numbrick_proofs_rejected_total{reason="unknown_game"})"), "1");
    EXPECT_EQ(Metric("numbrick_scores_accepted_total"), "0");
    EXPECT_EQ(Body(http_->Get("/v1/boards/best")).value("total", -1), 0);
}

TEST_P(ApiTest, SeedsAreDealtOnlyToAPlayerForAGame) {
    Start();
    auto [id, token] = NewPlayer("Kim");
    EXPECT_EQ(http_->Post("/v1/boards/best/seeds", Bearer(token), "", "application/json")->status, 404);
    EXPECT_EQ(http_->Post("/v1/boards/nope/seeds", Bearer(token), "", "application/json")->status, 404);
    EXPECT_EQ(http_->Post("/v1/boards/nope/seeds", "", "application/json")->status, 401);
}

TEST_P(ApiTest, UnknownBoardsAndBadQueriesAreRefused) {
    Start();
    auto boards = Body(http_->Get("/v1/boards"));
    EXPECT_EQ(boards["boards"][0], "best");
    EXPECT_EQ(boards["periods"], (Json{"all", "today", "week"}));
    EXPECT_EQ(http_->Get("/v1/boards/nope")->status, 404);
    EXPECT_EQ(Body(http_->Get("/v1/boards/nope"))["error"], "unknown_board");
    for (const char* q : {"period=year", "top=101", "top=-1", "top=x", "around=26", "top=1e3"})
        EXPECT_EQ(http_->Get(std::string("/v1/boards/best?") + q)->status, 400) << q;
    for (const char* q : {"period=all", "period=today", "period=week&top=100&around=25", "top=0"})
        EXPECT_EQ(http_->Get(std::string("/v1/boards/best?") + q)->status, 200) << q;
    EXPECT_EQ(http_->Get("/v1/nothing")->status, 404);
}

TEST_P(ApiTest, RateLimitsHoldPerAddressAndPerPlayer) {
    // Rates so slow that nothing refills while a test runs on a busy machine: one request
    // passes, the next waits 20 s (the buckets' arithmetic is tested on its own).
    Start({"--address-rate", "0", "--player-rate", "0.05"});
    auto [a, tokenA] = NewPlayer("A");
    auto [b, tokenB] = NewPlayer("B");
    // Then 429 with a hint; another player is not held up.
    EXPECT_EQ(http_->Get("/v1/players/me", Bearer(tokenA))->status, 200);
    auto held = http_->Get("/v1/players/me", Bearer(tokenA));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->status, 429);
    EXPECT_EQ(Body(held)["error"], "rate_limited");
    EXPECT_TRUE(held->has_header("Retry-After"));
    EXPECT_EQ(http_->Get("/v1/players/me", Bearer(tokenB))->status, 200);
    EXPECT_EQ(Metric(R"(numbrick_rate_limited_total{by="player"})"), "1");

    server_->Stop(SIGTERM);
    Start({"--address-rate", "0.05"});
    int passed = 0, limited = 0;
    for (int i = 0; i < 8; ++i) {
        auto r = http_->Get("/v1/boards/best");
        ASSERT_TRUE(r);
        (r->status == 200 ? passed : limited) += 1;
        if (r->status != 200) {
            EXPECT_EQ(r->status, 429);
        }
    }
    EXPECT_EQ(passed, 1);
    EXPECT_EQ(limited, 7);
    // Health and metrics are for the host's monitoring, outside the limit.
    EXPECT_EQ(http_->Get("/healthz")->status, 200);
    EXPECT_EQ(Metric(R"(numbrick_rate_limited_total{by="address"})"), "7");
    // A client cannot dodge the limit with a forwarded address unless a proxy is declared.
    EXPECT_EQ(http_->Get("/v1/boards/best", {{"X-Forwarded-For", "10.0.0.9"}})->status, 429);

    server_->Stop(SIGTERM);
    Start({"--address-rate", "0.05", "--behind-proxy"});
    const httplib::Headers one = {{"X-Forwarded-For", "203.0.113.7, 10.0.0.1"}};
    const httplib::Headers two = {{"X-Forwarded-For", "203.0.113.7, 10.0.0.2"}};
    EXPECT_EQ(http_->Get("/v1/boards/best", one)->status, 200);
    EXPECT_EQ(http_->Get("/v1/boards/best", one)->status, 429);
    EXPECT_EQ(http_->Get("/v1/boards/best", two)->status, 200);
}

TEST_P(ApiTest, OnlyTheConfiguredOriginMayCallFromAPage) {
    Start();
    httplib::Headers page = {{"Origin", "https://club.example"}};
    auto plain = http_->Get("/v1/boards", page);
    EXPECT_FALSE(plain->has_header("Access-Control-Allow-Origin"));
    EXPECT_EQ(http_->Options("/v1/players", page)->status, 403);

    server_->Stop(SIGTERM);
    Start({"--origin", "https://club.example"});
    auto allowed = http_->Get("/v1/boards", page);
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), "https://club.example");
    auto preflight = http_->Options("/v1/players", page);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Authorization"),
              std::string::npos);
    httplib::Headers stranger = {{"Origin", "https://elsewhere.example"}};
    EXPECT_FALSE(http_->Get("/v1/boards", stranger)->has_header("Access-Control-Allow-Origin"));
    EXPECT_EQ(http_->Options("/v1/players", stranger)->status, 403);
}

TEST_P(ApiTest, HealthAndMetricsTellWhatTheServerDid) {
    Start();
    auto health = http_->Get("/healthz");
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(Body(health)["status"], "ok");
    NewPlayer("Kim");
    http_->Get("/v1/boards/nope");
    EXPECT_EQ(
        MetricOnceCounted(R"(numbrick_requests_total{route="players",method="POST",status="201"})", "1"),
        "1");
    EXPECT_EQ(MetricOnceCounted(R"(numbrick_requests_total{route="board",method="GET",status="404"})", "1"),
              "1");
    EXPECT_EQ(MetricOnceCounted(R"(numbrick_request_seconds_count{route="players"})", "1"), "1");
    EXPECT_EQ(Metric("numbrick_database_errors_total"), "0");
    EXPECT_EQ(http_->Get("/metrics")->get_header_value("Content-Type"), "text/plain; version=0.0.4");
}

TEST_P(ApiTest, PlayersOutliveARestartOnTheSameDatabase) {
    Start();
    auto [id, token] = NewPlayer("Kim");
    EXPECT_EQ(server_->Stop(SIGTERM), 0);
    Start();
    EXPECT_EQ(Body(http_->Get("/v1/players/me", Bearer(token)))["id"], id);
}

INSTANTIATE_TEST_SUITE_P(Databases, ApiTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

TEST(ServerDatabase, ALostDatabaseIsAnsweredWith503AndCounted) {
    Database db(Backend::Postgres);
    ServerProcess server({"--db", db.where()}, (db.dir() / "server.log").string());
    ASSERT_TRUE(server.running());
    auto http = server.Client();
    EXPECT_EQ(http->Post("/v1/players", R"({"name":"Kim"})", "application/json")->status, 201);
    db.StopPostgres();
    auto created = http->Post("/v1/players", R"({"name":"Lee"})", "application/json");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->status, 503);
    EXPECT_EQ(Body(created)["error"], "database");
    EXPECT_EQ(http->Get("/healthz")->status, 503);
    auto metrics = http->Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_NE(metrics->body.find("numbrick_database_errors_total 2\n"), std::string::npos) << metrics->body;
}

TEST(ServerProgram, HelpVersionAndBadOptions) {
    std::string out;
    EXPECT_EQ(RunServer({"--help"}, &out), 0);
    EXPECT_NE(out.find("--listen HOST:PORT"), std::string::npos);
    EXPECT_EQ(RunServer({"--version"}, &out), 0);
    EXPECT_EQ(out, "numbrick-server " NUMBRICK_TEST_VERSION "\n");
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--bogus"},
                                                {"--listen", "nowhere"},
                                                {"--listen", "1.2.3.4:70000"},
                                                {"--db"},
                                                {"--threads", "0"},
                                                {"--max-body", "10"}})
        EXPECT_EQ(RunServer(bad, nullptr), 2) << bad[0];
    EXPECT_EQ(RunServer({"--db", "/nonexistent/folder/x.sqlite3", "--listen", "127.0.0.1:0"}, nullptr), 1);

    // A port another server holds is refused, not shared.
    testing_support::TempDir dir;
    ServerProcess first({"--db", (dir / "a.sqlite3").string()}, (dir / "log").string());
    ASSERT_TRUE(first.running());
    EXPECT_EQ(RunServer({"--db", (dir / "b.sqlite3").string(), "--listen",
                         "127.0.0.1:" + std::to_string(first.port())},
                        nullptr),
              1);
}

TEST(ServerProgram, TheSiteIsServedBesideTheApi) {
    testing_support::TempDir dir;
    std::filesystem::create_directory(dir / "site");
    std::ofstream(dir / "site" / "index.html") << "<title>numbrick</title>";
    std::ofstream(dir / "secret.txt") << "no";
    ServerProcess server({"--db", (dir / "db.sqlite3").string(), "--site", (dir / "site").string()},
                         (dir / "log").string());
    ASSERT_TRUE(server.running());
    auto http = server.Client();
    auto page = http->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<title>numbrick</title>");
    EXPECT_NE(http->Get("/../secret.txt")->status, 200);
    EXPECT_EQ(http->Get("/v1/boards")->status, 200);
}

}  // namespace
