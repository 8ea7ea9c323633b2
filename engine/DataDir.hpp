#pragma once
#include <filesystem>

namespace engine {

// The folder that holds the preference store and the log file.
class DataDir {
  public:
    // $XDG_DATA_HOME/numbrick, else ~/.local/share/numbrick.
    static std::filesystem::path Default();
    // `chosen` when given (the --data option), else Default(); created if missing. A folder
    // that cannot be created is logged and returned anyway: the store then falls back to
    // memory.
    static std::filesystem::path Prepare(const std::filesystem::path& chosen = {});
};

// Adds a log sink that appends every line to numbrick.log in `dataDir`, flushed line by line.
// Returns the sink id for Log::RemoveSink, or 0 (logged) when the file cannot be opened.
int InstallLogFile(const std::filesystem::path& dataDir);

}  // namespace engine
