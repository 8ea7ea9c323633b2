#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The debug log. Lines are kept in memory (for tests and the driver's `log` command) and
// passed to every installed sink; back ends install the stderr and file sinks.
class Log {
public:
    using Sink = std::function<void(std::string_view)>;
    static void Write(std::string_view line);
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // Lines written since the last call (at most the newest few thousand).
    static std::vector<std::string> Drain();
    // True if any line since the last Drain equals `line` (tests).
    static bool Contains(std::string_view line);
};

}  // namespace engine
