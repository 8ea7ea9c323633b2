#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// Command-line options of the numbrick program.
struct Options {
    std::optional<std::string> dataDir;
    std::optional<std::uint64_t> seed;
    bool headless = false;
    std::optional<std::string> script;
    std::optional<std::string> font;
    std::optional<std::string> renderer;  // "software" or "gpu"
    bool help = false;
};

// Parses the arguments (without the program name). On a bad argument returns nothing and
// sets `error` to a one-line reason.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string HelpText();

}  // namespace app
