#pragma once
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// A token bucket per key (an address, a player's token hash): `perSecond` requests on
// average, up to `burst` at once. Zero per second lets everything through. Buckets left
// full for a while are forgotten, so a stream of new addresses cannot grow memory.
class RateLimit {
  public:
    using Clock = std::chrono::steady_clock;
    RateLimit(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}

    // Takes one request from the key's bucket; false when it is empty. The seconds until
    // a request would pass go to `retryAfter`.
    bool Take(const std::string& key, double* retryAfter = nullptr, Clock::time_point now = Clock::now());

  private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    void Forget(Clock::time_point now);

    double perSecond_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point swept_{};
};

}  // namespace server
