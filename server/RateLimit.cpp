#include "server/RateLimit.hpp"

#include <algorithm>

namespace server {

bool RateLimit::Take(const std::string& key, double* retryAfter, Clock::time_point now) {
    if (perSecond_ <= 0) return true;
    std::lock_guard lock(mutex_);
    Forget(now);
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        const double seconds = std::chrono::duration<double>(now - b.at).count();
        b.tokens = std::min(burst_, b.tokens + seconds * perSecond_);
        b.at = now;
    }
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return true;
    }
    if (retryAfter) *retryAfter = (1 - b.tokens) / perSecond_;
    return false;
}

void RateLimit::Forget(Clock::time_point now) {
    if (now - swept_ < std::chrono::seconds(10)) return;
    swept_ = now;
    const double refill = burst_ / perSecond_;
    std::erase_if(buckets_, [&](const auto& kv) {
        return std::chrono::duration<double>(now - kv.second.at).count() >= refill;
    });
}

}  // namespace server
