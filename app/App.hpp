#pragma once
#include <iosfwd>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/Options.hpp"
#include "app/RunRecord.hpp"
#include "engine/Engine.hpp"

namespace app {

// One run of the game: the data folder, the log file, the preference store, the seed, the
// engine and the scene, set up the same way for the window and the headless driver.
class Session {
public:
    // `logToStderr`: also echo the debug log on standard error (the window; the driver keeps
    // its standard streams for commands and answers).
    Session(const Options& options, bool logToStderr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    engine::Engine& engine() { return eng_; }
    // The driver's `state` answer.
    nlohmann::ordered_json State() const;
    // The run being written (--record), or null.
    RunRecorder* recorder() { return recorder_.get(); }
    // The run being replayed (--replay), or null.
    const RunRecord* replay() const { return replay_.get(); }

private:
    std::vector<int> sinks_;
    std::unique_ptr<RunRecord> replay_;
    std::unique_ptr<RunRecorder> recorder_;
    engine::FontPaths fonts_;
    engine::Engine eng_;
};

// `numbrick --headless`: the real scene without a window, driven by commands from `in`.
int RunHeadless(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);
// The window: returns the exit status (non-zero when no window could be opened).
int RunWindow(const Options& options);

}  // namespace app
