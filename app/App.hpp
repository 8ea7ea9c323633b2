#pragma once
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "app/Options.hpp"
#include "app/RunRecord.hpp"
#include "app/Settings.hpp"
#include "engine/Engine.hpp"
#include "engine/desktop/DataDir.hpp"
#include "shell/Runtime.hpp"

namespace app {

// One run of the game: the data folder, the log file, the preference store, the seed, the
// engine and the scene, set up the same way for the window and the headless driver.
class Session {
  public:
    // `logToStderr`: also echo warnings and errors of the log on standard error, every line
    // with `verbose` (the window; the driver keeps its standard streams for commands and
    // answers). Notices for the player (progress that
    // will not be kept) go to `err`, standard error by default. Throws SessionError when the
    // run cannot start: an explicit --data that cannot serve, or another copy of the game
    // running with the same data folder.
    Session(Settings settings, bool logToStderr, std::ostream* err = nullptr);
    // The same with the settings read from `options` and the environment.
    Session(const Options& options, bool logToStderr, std::ostream* err = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    engine::Engine& engine() { return runtime_.engine(); }
    game::Runtime& runtime() { return runtime_; }
    const Settings& settings() const { return settings_; }
    // The driver's `state` answer.
    nlohmann::ordered_json State() const;
    // Writes the end of the run being recorded (also done when the session ends); nothing
    // after it goes into the record.
    void EndRecording();
    // The run being written (--record), or null.
    RunRecorder* recorder() { return recorder_.get(); }
    // The run being replayed (--replay), or null.
    const RunRecord* replay() const { return replay_.get(); }

  private:
    game::Runtime::Options RuntimeOptions(bool logToStderr, std::ostream* err);

    // Before the run, whose scenes read the service settings.
    Settings settings_;
    // Both before the run: a run that cannot have its folder ends before it starts.
    std::filesystem::path dir_;
    std::unique_ptr<engine::DataDirLock> lock_;
    std::unique_ptr<RunRecord> replay_;
    std::uint64_t seed_;
    game::Runtime runtime_;
    std::unique_ptr<RunRecorder> recorder_;
};

struct SessionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `numbrick --headless`: the real scene without a window, driven by commands from `in`.
int RunHeadless(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);
// `numbrick --verify FILE`: replays the game log in FILE with the rules alone and describes
// the verdict on `out`. 0 when the log holds, 1 when it is refused, 2 when FILE cannot be read.
int RunVerify(const Options& options, std::ostream& out, std::ostream& err);
// The window: returns the exit status (non-zero when no window could be opened).
int RunWindow(const Options& options);

}  // namespace app
