#pragma once
#include <filesystem>
#include <string>

namespace engine {

// The folder that holds the preference store and the log file.
class DataDir {
  public:
    // `xdgDataHome`/numbrick when that is an absolute path, else `home` (the password entry's
    // home folder when empty)/.local/share/numbrick. The caller reads both from the
    // environment ($XDG_DATA_HOME, $HOME); empty when unset.
    static std::filesystem::path Default(const std::string& xdgDataHome, const std::string& home);
    // Creates `dir` if missing. A folder that cannot be created is logged and returned anyway:
    // the store then falls back to memory.
    static std::filesystem::path Prepare(const std::filesystem::path& dir);
};

// One running copy of the game per data folder: an exclusive flock on numbrick.lock in the
// folder, held for the object's life. The system drops it when the process ends however it
// ends, so a killed game never leaves a stale lock. A folder where no lock file can be had
// (read-only, nothing there yet) is not locked: nothing is written there then anyway.
class DataDirLock {
  public:
    explicit DataDirLock(const std::filesystem::path& dataDir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // True when another process holds the folder.
    bool TakenByAnother() const { return taken_; }

  private:
    int fd_ = -1;
    bool taken_ = false;
};

// Adds a log sink that appends every line to numbrick.log in `dataDir`, flushed line by line.
// Returns the sink id for Log::RemoveSink, or 0 (logged) when the file cannot be opened.
int InstallLogFile(const std::filesystem::path& dataDir);

}  // namespace engine
