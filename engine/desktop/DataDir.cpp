/*
 * Works out where the game keeps its data, creates that folder, locks it against a second running
 * copy and sends log lines to a file in it. Default only computes a path; Prepare has to run
 * before the lock and the log, since neither creates the folder. A folder that cannot be used does
 * not stop the start.
 */
#include "engine/desktop/DataDir.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "engine/Log.hpp"

namespace engine {
namespace {

constexpr const char* kAppFolder = "numbrick";
constexpr const char* kLogName = "numbrick.log";
constexpr const char* kLockName = "numbrick.lock";
// A log file past this size is renamed to numbrick.log.old when the game starts.
constexpr std::uintmax_t kLogKeep = 4u << 20;

// Tries `home`, then the password entry, then the working folder; if even that is unknown the path
// is empty and Default's result is relative.
std::filesystem::path HomeDir(const std::string& home) {
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    std::error_code ec;
    return std::filesystem::current_path(ec);
}

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::filesystem::path DataDir::Default(const std::string& xdgDataHome, const std::string& home) {
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
    if (!xdgDataHome.empty() && std::filesystem::path(xdgDataHome).is_absolute())
        return std::filesystem::path(xdgDataHome) / kAppFolder;
    return HomeDir(home) / ".local" / "share" / kAppFolder;
}

std::filesystem::path DataDir::Prepare(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) Log::Warning("data folder " + dir.string() + " cannot be created: " + ec.message());
    return dir;
}

DataDirLock::DataDirLock(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / kLockName;
    fd_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // flock also works on a read-only descriptor, so an existing lock file this user cannot write
    // still guards the folder.
    if (fd_ < 0) fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Read before close, which may change errno. Other errors, such as a file system without
        // flock, leave the folder unlocked but not taken.
        taken_ = errno == EWOULDBLOCK;
        close(fd_);
        fd_ = -1;
        return;
    }
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) close(fd_);  // closing drops the lock
}

int InstallLogFile(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / kLogName;
    std::error_code ec;
    // On error, as for a missing file, file_size returns the largest value, which passes the size
    // test; !ec rules that out.
    if (std::filesystem::file_size(file, ec) > kLogKeep && !ec) {
        std::filesystem::path old = file;
        old += ".old";
        // Replaces an earlier .old file, and comes before fopen so that new lines go to a fresh
        // file.
        std::filesystem::rename(file, old, ec);
        // Told once per process: the file then keeps growing, which is no reason to stop.
        static bool told = false;
        if (ec && !told) {
            told = true;
            std::cerr << "numbrick: the log file " << file.string() << " cannot be rotated to "
                      << old.string() << " (" << ec.message() << "); it keeps growing" << std::endl;
        }
    }
    std::FILE* opened = std::fopen(file.c_str(), "a");
    if (!opened) {
        Log::Warning("log file " + file.string() + " cannot be opened");
        return 0;
    }
    // Copies of the sink share the stream, which closes when the last one is destroyed.
    std::shared_ptr<std::FILE> out(opened, CloseFile{});
    return Log::AddSink([out](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), out.get());
        std::fputc('\n', out.get());
        std::fflush(out.get());
    });
}

}  // namespace engine
