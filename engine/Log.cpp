/*
 * Each written line joins one process-wide queue and then, in the same call, goes to the sinks
 * whose minimum level it meets. A running total numbers the lines; draining or forgetting never
 * lowers it, so a caller can note it and later drop everything up to that point. Queue and sink
 * table are built on first use, so even a write during static initialisation finds them ready.
 */
#include "engine/Log.hpp"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>

namespace engine {
namespace {
constexpr size_t kKeep = 5000;
std::deque<std::string>& Pending() {
    static std::deque<std::string> lines;
    return lines;
}
struct Installed {
    Log::Sink sink;
    Log::Level minimum;
};
std::map<int, Installed>& Sinks() {
    static std::map<int, Installed> sinks;
    return sinks;
}
int nextSink = 1;
std::uint64_t written = 0;
}  // namespace

void Log::Write(Level level, std::string_view line) {
    auto& p = Pending();
    p.emplace_back(line);
    ++written;
    if (p.size() > kKeep) p.pop_front();
    for (auto& [id, installed] : Sinks())
        if (level >= installed.minimum) installed.sink(line);
}

int Log::AddSink(Sink sink, Level minimum) {
    int id = nextSink++;
    Sinks()[id] = Installed{std::move(sink), minimum};
    return id;
}

void Log::RemoveSink(int id) { Sinks().erase(id); }

std::vector<std::string> Log::Drain() {
    auto& p = Pending();
    std::vector<std::string> out(p.begin(), p.end());
    p.clear();
    return out;
}

std::uint64_t Log::LinesWritten() { return written; }

void Log::ForgetBefore(std::uint64_t count) {
    auto& p = Pending();
    // The kept lines are the newest ones: the first of them is line `written - size`.
    const std::uint64_t first = written - p.size();
    // Leaving here keeps the unsigned subtraction below from wrapping.
    if (count <= first) return;
    // With 12 written and 5 kept, `first` is 7: a count of 10 drops 3 lines, a count of 20 all 5.
    const std::uint64_t drop = std::min<std::uint64_t>(count - first, p.size());
    p.erase(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(drop));
}

bool Log::Contains(std::string_view line) {
    for (auto& l : Pending())
        if (l == line) return true;
    return false;
}

}  // namespace engine
