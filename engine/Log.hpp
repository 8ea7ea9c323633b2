#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The debug log. Lines are kept in memory (for tests and the driver's `log` command) and
// passed to every installed sink; back ends install the stderr and file sinks. Each line has
// a level: debug lines tell what the game does, warnings and errors what went wrong.
class Log {
  public:
    enum class Level { Debug, Warning, Error };
    using Sink = std::function<void(std::string_view)>;
    static void Write(std::string_view line) { Write(Level::Debug, line); }
    static void Write(Level level, std::string_view line);
    // Something failed and the game carries on around it (a missing device, a lost file).
    static void Warning(std::string_view line) { Write(Level::Warning, line); }
    // Something failed that loses what the player did (a write to the store).
    static void Error(std::string_view line) { Write(Level::Error, line); }
    // A sink gets the lines of `minimum` level and above.
    static int AddSink(Sink sink, Level minimum = Level::Debug);
    static void RemoveSink(int id);
    // Lines written since the last call (at most the newest few thousand).
    static std::vector<std::string> Drain();
    // True if any line since the last Drain equals `line` (tests).
    static bool Contains(std::string_view line);
    // Lines written since the process began; ForgetBefore(n) drops the kept lines among the
    // first n (a new run forgets the lines of the run before it).
    static std::uint64_t LinesWritten();
    static void ForgetBefore(std::uint64_t count);
};

}  // namespace engine
