#pragma once
#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/Input.hpp"
#include "server/Metrics.hpp"
#include "server/RateLimit.hpp"
#include "server/Store.hpp"

namespace server {

struct ServiceConfig {
    // Larger bodies are refused before they are read; a 10,000-move game log is about 150 KB.
    std::size_t maxBody = std::size_t{1} << 20;
    int maxDepth = 24;
    // Origins whose pages may call the API from a browser; none unless configured.
    std::vector<std::string> origins;
    // Requests per second per client address, and per player token (0: no limit); a burst
    // of twice as many passes at once.
    double addressRate = 50;
    double playerRate = 10;
    int maxTop = 100;
    int maxAround = 25;
    bool verbose = false;
    // Behind a reverse proxy: the client's address is the proxy's last X-Forwarded-For entry.
    bool behindProxy = false;
};

// The HTTP API under /v1 on top of a store: players, score reports with their proof, board
// reads, health and metrics. It keeps no state of its own beyond counters and rate limits,
// so any number of processes can serve one database.
class Service {
  public:
    Service(Store& store, ServiceConfig config);
    void Install(httplib::Server& http);
    Metrics& metrics() { return metrics_; }

  private:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    Handler Guard(Handler handler);
    bool Before(const httplib::Request& req, httplib::Response& res);
    void After(const httplib::Request& req, const httplib::Response& res);
    std::optional<Player> Authorize(const httplib::Request& req, httplib::Response& res);
    std::optional<Json> Body(const httplib::Request& req, httplib::Response& res);
    void Cors(const httplib::Request& req, httplib::Response& res) const;

    void CreatePlayer(const httplib::Request& req, httplib::Response& res);
    void ShowPlayer(const httplib::Request& req, httplib::Response& res);
    void RenamePlayer(const httplib::Request& req, httplib::Response& res);
    void ListBoards(const httplib::Request& req, httplib::Response& res);
    void ReadBoard(const httplib::Request& req, httplib::Response& res);
    void ReportScore(const httplib::Request& req, httplib::Response& res);
    void DealSeed(const httplib::Request& req, httplib::Response& res);
    std::string Address(const httplib::Request& req) const;
    void Health(const httplib::Request& req, httplib::Response& res);

    Store& store_;
    ServiceConfig config_;
    Metrics metrics_;
    RateLimit byAddress_;
    RateLimit byPlayer_;
};

// The one board beside each game's: every player's best score in any game.
inline constexpr const char* kBestBoard = "best";

std::int64_t NowUs();

}  // namespace server
