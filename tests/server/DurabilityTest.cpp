// What a killed or stopped server keeps: every write it answered, and the requests it was
// serving when asked to stop.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "server/Backend.hpp"

namespace {

using namespace server_test;

class DurabilityTest : public testing::TestWithParam<Backend> {
  protected:
    DurabilityTest() : db_(GetParam()) {}
    std::unique_ptr<ServerProcess> Start() {
        auto s = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--db", db_.where(), "--address-rate", "0", "--player-rate", "0"},
            (db_.dir() / "server.log").string());
        EXPECT_TRUE(s->running());
        return s;
    }
    Database db_;
};

TEST_P(DurabilityTest, KilledUnderLoadItKeepsEveryWriteItAnswered) {
    auto server = Start();
    struct Known {
        std::string token;
        std::string answered;  // the last name the server said it kept
        std::string pending;   // a rename sent and not answered
    };
    std::mutex mutex;
    std::vector<Known> players;
    std::atomic<bool> stop = false;
    std::atomic<int> answers = 0;
    std::vector<std::thread> load;
    for (int t = 0; t < 8; ++t)
        load.emplace_back([&, t] {
            auto http = server->Client();
            for (int i = 0; !stop; ++i) {
                auto created = http->Post("/v1/players", Json{{"name", "p" + std::to_string(t)}}.dump(),
                                          "application/json");
                if (!created || created->status != 201) return;
                const std::string token = Body(created)["token"];
                std::size_t at;
                {
                    std::lock_guard lock(mutex);
                    players.push_back({token, "p" + std::to_string(t), ""});
                    at = players.size() - 1;
                }
                ++answers;
                for (int k = 0; k < 3 && !stop; ++k) {
                    const std::string name = "p" + std::to_string(t) + "-" + std::to_string(k);
                    {
                        std::lock_guard lock(mutex);
                        players[at].pending = name;
                    }
                    auto renamed = http->Patch("/v1/players/me", Bearer(token), Json{{"name", name}}.dump(),
                                               "application/json");
                    if (!renamed || renamed->status != 200) return;
                    std::lock_guard lock(mutex);
                    players[at].answered = name;
                    players[at].pending.clear();
                    ++answers;
                }
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (answers < 400 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool loaded = answers >= 400;
    EXPECT_EQ(server->Stop(SIGKILL), 128 + SIGKILL);
    stop = true;
    for (auto& t : load) t.join();
    ASSERT_TRUE(loaded) << "the load never got going";

    server = Start();
    auto http = server->Client();
    ASSERT_GT(players.size(), 50u);
    for (const Known& p : players) {
        auto me = http->Get("/v1/players/me", Bearer(p.token));
        ASSERT_TRUE(me);
        ASSERT_EQ(me->status, 200) << "a player answered 201 is gone";
        const std::string name = Body(me)["name"];
        EXPECT_TRUE(name == p.answered || name == p.pending) << name << " / " << p.answered;
    }
}

// A request whose headers arrived before SIGTERM and whose body comes after is still
// served, and the server then exits cleanly, keeping what it answered.
TEST_P(DurabilityTest, SigtermDrainsTheRequestsInFlight) {
    auto server = Start();
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(server->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string body = R"({"name":"Kim"})";
    const std::string head =
        "POST /v1/players HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n";
    ASSERT_EQ(send(sock, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int pid = server->pid();
    std::thread stopper([&] { EXPECT_EQ(server->Stop(SIGTERM), 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Stopped taking connections, still alive with the one in flight.
    EXPECT_EQ(kill(pid, 0), 0);
    {
        httplib::Client late("127.0.0.1", server->port());
        late.set_connection_timeout(1);
        EXPECT_FALSE(late.Get("/healthz"));
    }
    ASSERT_EQ(send(sock, body.data(), body.size(), 0), static_cast<ssize_t>(body.size()));
    std::string answer;
    char buf[4096];
    for (ssize_t n; (n = recv(sock, buf, sizeof buf, 0)) > 0;) {
        answer.append(buf, static_cast<std::size_t>(n));
        if (answer.find("}") != std::string::npos) break;
    }
    close(sock);
    stopper.join();
    ASSERT_EQ(answer.rfind("HTTP/1.1 201", 0), 0u) << answer;
    const Json created = Json::parse(answer.substr(answer.find("\r\n\r\n") + 4));

    server = Start();
    EXPECT_EQ(Body(server->Client()->Get("/v1/players/me", Bearer(created["token"])))["name"], "Kim");
}

INSTANTIATE_TEST_SUITE_P(Databases, DurabilityTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace
