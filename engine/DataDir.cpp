/*
 * Picks and creates the per-user data folder, then hooks a log file inside it into Log. The folder
 * comes from the caller, else XDG_DATA_HOME, else the home directory. Failures are logged as
 * warnings and never stop the program.
 */
#include "engine/DataDir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include "engine/Log.hpp"

namespace engine {
namespace {

constexpr const char* kAppFolder = "numbrick";
constexpr const char* kLogName = "numbrick.log";
// A log file past this size is renamed to numbrick.log.old when the game starts.
constexpr std::uintmax_t kLogKeep = 4u << 20;

std::filesystem::path HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    std::error_code ec;
    return std::filesystem::current_path(ec);
}

// Never meets a null handle, which fclose does not accept: the failed fopen returns before the
// shared_ptr is made.
struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::filesystem::path DataDir::Default() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME");
        xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / kAppFolder;
    return HomeDir() / ".local" / "share" / kAppFolder;
}

std::filesystem::path DataDir::Prepare(const std::filesystem::path& chosen) {
    std::filesystem::path dir = chosen.empty() ? Default() : chosen;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) Log::Warning("data folder " + dir.string() + " cannot be created: " + ec.message());
    return dir;
}

int InstallLogFile(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / kLogName;
    std::error_code ec;
    // For a missing file file_size sets ec and returns the largest uintmax_t, which passes the
    // size test; !ec is what rejects it.
    if (std::filesystem::file_size(file, ec) > kLogKeep && !ec) {
        std::filesystem::path old = file;
        old += ".old";
        // Replaces any earlier .old file. If the rename fails, logging goes on at the end of the
        // big file.
        std::filesystem::rename(file, old, ec);
    }
    std::FILE* opened = std::fopen(file.c_str(), "a");
    if (!opened) {
        Log::Warning("log file " + file.string() + " cannot be opened");
        return 0;
    }
    // The lambda shares ownership, so the file stays open while a copy of the sink exists.
    std::shared_ptr<std::FILE> out(opened, CloseFile{});
    return Log::AddSink([out](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), out.get());
        std::fputc('\n', out.get());
        std::fflush(out.get());
    });
}

}  // namespace engine
