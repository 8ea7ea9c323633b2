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
    bool verbose = false;                 // the window's terminal shows the debug log too, not only problems
    std::optional<std::string> renderer;  // "software" or "gpu"
    // Writes the run (seed, start-up store, every input by frame) to this file.
    std::optional<std::string> record;
    // Plays a recorded run on a store of its own filled from the file (headless only).
    std::optional<std::string> replay;
    // Replays the game log in this file with the rules alone and says what it found.
    std::optional<std::string> verify;
    bool help = false;
    bool version = false;
    // The services and their stand-ins (also settable from the environment, see HelpText).
    bool resetData = false;
    std::optional<double> adFill;
    bool adFail = false;
    std::optional<float> adVideoSeconds;
    bool videoAdsFail = false;
    bool gamesFail = false;
    std::optional<std::string> playerName;
    std::optional<std::string> storeId;
};

// Parses the arguments (without the program name). On a bad argument returns nothing and
// sets `error` to a one-line reason.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string HelpText();
// "numbrick X.Y.Z": the version the build was configured with.
std::string VersionText();

}  // namespace app
