#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace server {

// What /metrics tells a monitoring system, in the Prometheus text format: requests by route
// and status, their latencies, refused proofs by reason, database errors and refusals by the
// rate limit.
class Metrics {
  public:
    void Request(const std::string& route, const std::string& method, int status, double seconds);
    void ProofRefused(const std::string& reason);
    void ScoreAccepted();
    void DatabaseError();
    void RateLimited(const std::string& by);
    std::string Text() const;

  private:
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1,    2.5};
    struct Latency {
        std::array<std::uint64_t, kBuckets.size()> below{};
        std::uint64_t count = 0;
        double sum = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::tuple<std::string, std::string, int>, std::uint64_t> requests_;
    std::map<std::string, Latency> latency_;
    std::map<std::string, std::uint64_t> refused_;
    std::map<std::string, std::uint64_t> limited_;
    std::uint64_t accepted_ = 0;
    std::uint64_t dbErrors_ = 0;
};

}  // namespace server
