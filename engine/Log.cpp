#include "engine/Log.hpp"

#include <deque>
#include <map>

namespace engine {
namespace {
constexpr size_t kKeep = 5000;
std::deque<std::string>& Pending() {
    static std::deque<std::string> lines;
    return lines;
}
std::map<int, Log::Sink>& Sinks() {
    static std::map<int, Log::Sink> sinks;
    return sinks;
}
int nextSink = 1;
}  // namespace

void Log::Write(std::string_view line) {
    auto& p = Pending();
    p.emplace_back(line);
    if (p.size() > kKeep) p.pop_front();
    for (auto& [id, sink] : Sinks()) sink(line);
}

int Log::AddSink(Sink sink) {
    int id = nextSink++;
    Sinks()[id] = std::move(sink);
    return id;
}

void Log::RemoveSink(int id) { Sinks().erase(id); }

std::vector<std::string> Log::Drain() {
    auto& p = Pending();
    std::vector<std::string> out(p.begin(), p.end());
    p.clear();
    return out;
}

bool Log::Contains(std::string_view line) {
    for (auto& l : Pending())
        if (l == line) return true;
    return false;
}

}  // namespace engine
