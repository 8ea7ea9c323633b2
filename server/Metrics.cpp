#include "server/Metrics.hpp"

#include <sstream>

namespace server {

void Metrics::Request(const std::string& route, const std::string& method, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{route, method, status}];
    Latency& l = latency_[route];
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i]) ++l.below[i];
    ++l.count;
    l.sum += seconds;
}

void Metrics::ProofRefused(const std::string& reason) {
    std::lock_guard lock(mutex_);
    ++refused_[reason];
}

void Metrics::ScoreAccepted() {
    std::lock_guard lock(mutex_);
    ++accepted_;
}

void Metrics::DatabaseError() {
    std::lock_guard lock(mutex_);
    ++dbErrors_;
}

void Metrics::RateLimited(const std::string& by) {
    std::lock_guard lock(mutex_);
    ++limited_[by];
}

std::string Metrics::Text() const {
    std::lock_guard lock(mutex_);
    std::ostringstream out;
    out << "# HELP numbrick_requests_total HTTP requests answered, by route, method and status.\n"
           "# TYPE numbrick_requests_total counter\n";
    for (const auto& [key, n] : requests_) {
        const auto& [route, method, status] = key;
        out << "numbrick_requests_total{route=\"" << route << "\",method=\"" << method << "\",status=\""
            << status << "\"} " << n << "\n";
    }
    out << "# HELP numbrick_request_seconds Time from a request's arrival to its answer.\n"
           "# TYPE numbrick_request_seconds histogram\n";
    for (const auto& [route, l] : latency_) {
        for (std::size_t i = 0; i < kBuckets.size(); ++i)
            out << "numbrick_request_seconds_bucket{route=\"" << route << "\",le=\"" << kBuckets[i] << "\"} "
                << l.below[i] << "\n";
        out << "numbrick_request_seconds_bucket{route=\"" << route << "\",le=\"+Inf\"} " << l.count << "\n";
        out << "numbrick_request_seconds_sum{route=\"" << route << "\"} " << l.sum << "\n";
        out << "numbrick_request_seconds_count{route=\"" << route << "\"} " << l.count << "\n";
    }
    out << "# HELP numbrick_scores_accepted_total Scores whose proof replayed to them.\n"
           "# TYPE numbrick_scores_accepted_total counter\n"
        << "numbrick_scores_accepted_total " << accepted_ << "\n";
    out << "# HELP numbrick_proofs_rejected_total Score reports refused, by why the proof failed.\n"
           "# TYPE numbrick_proofs_rejected_total counter\n";
    for (const char* reason :
         {"unreadable", "unknown_game", "wrong_board", "not_dealt", "illegal_move", "wrong_score"}) {
        auto it = refused_.find(reason);
        out << "numbrick_proofs_rejected_total{reason=\"" << reason << "\"} "
            << (it == refused_.end() ? 0 : it->second) << "\n";
    }
    out << "# HELP numbrick_database_errors_total Requests the database failed.\n"
           "# TYPE numbrick_database_errors_total counter\n"
        << "numbrick_database_errors_total " << dbErrors_ << "\n";
    out << "# HELP numbrick_rate_limited_total Requests refused by the rate limit, by what was limited.\n"
           "# TYPE numbrick_rate_limited_total counter\n";
    for (const char* by : {"address", "player"}) {
        auto it = limited_.find(by);
        out << "numbrick_rate_limited_total{by=\"" << by << "\"} " << (it == limited_.end() ? 0 : it->second)
            << "\n";
    }
    return out.str();
}

}  // namespace server
