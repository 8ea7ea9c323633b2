#include "app/App.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/Driver.hpp"
#include "app/WindowLoop.hpp"
#include "app/WindowPlace.hpp"
#include "engine/Audio.hpp"
#include "engine/Log.hpp"
#include "engine/MemoryPrefStore.hpp"
#include "engine/Platform.hpp"
#include "engine/Prefs.hpp"
#include "engine/Random.hpp"
#include "engine/Time.hpp"
#include "engine/desktop/DataDir.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "engine/raster/BackendError.hpp"
#include "engine/raster/HeadlessRenderer.hpp"
#include "engine/sdl/SdlAudio.hpp"
#include "engine/sdl/SdlDevices.hpp"
#include "engine/sdl/SdlWindow.hpp"
#include "records/GameState.hpp"
#include "records/UserProgress.hpp"
#include "rules/Verify.hpp"
#include "scene/Scene.hpp"
#include "scene/SceneChrome.hpp"
#include "scene/SceneServices.hpp"
#include "sdk/Settings.hpp"
#include "sdk/Vibration.hpp"
#include "shell/GameSelector.hpp"
#include "ui/SceneNames.hpp"

namespace app {
namespace {

// Set while the program's globals are initialised, so the time logged for the first frame covers
// the start-up work too. The steady clock keeps a change of the system time out of it.
const auto processStart = std::chrono::steady_clock::now();
constexpr const char* kRecordedRunDate = "2000-01-01";

// A given seed is tested for presence, not value, so a seed of 0 counts as given. Without one, the
// clock's tick count makes runs differ.
std::uint64_t SeedFrom(const Options& o) {
    if (o.seed) return *o.seed;
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

game::GameSelector* Selector() {
    engine::Object* o = engine::Find(game::names::kGameSelector);
    return o ? o->GetComponent<game::GameSelector>() : nullptr;
}

game::BaseGameController* ShownGame() {
    game::GameSelector* sel = Selector();
    return sel ? sel->CurrentGame() : nullptr;
}

// The driver's `drop`: the shown game's tray slots, counted from 1.
app::DriverHooks::FigureTray FigureTrayHooks() {
    app::DriverHooks::FigureTray tray;
    tray.pressPoint = [](int slot) -> std::optional<engine::Vec2> {
        auto* g = ShownGame();
        return g ? g->TrayPressPoint(slot - 1) : std::nullopt;
    };
    tray.heldAtFullScale = [](int slot) {
        auto* g = ShownGame();
        return g && g->TrayHeldAtFullSize(slot - 1);
    };
    tray.releasePoint = [](int slot, int x, int y) -> std::optional<engine::Vec2> {
        auto* g = ShownGame();
        return g ? g->TrayReleasePoint(slot - 1, {x, y}) : std::nullopt;
    };
    return tray;
}

}  // namespace

namespace {

// An explicit --data must be a folder or be made one; only a full disk is let through, to
// play on a copy in memory like a read-only folder.
void CheckChosenDataDir(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec))
        throw SessionError("--data " + dir.string() + " is not a folder");
    std::filesystem::create_directories(dir, ec);
    if (ec && ec != std::errc::no_space_on_device)
        throw SessionError("--data " + dir.string() + " cannot be made: " + ec.message());
}

std::filesystem::path DataFolder(const Settings& settings) {
    if (settings.dataDirChosen) CheckChosenDataDir(settings.dataDir);
    return engine::DataDir::Prepare(settings.dataDir);
}

// Ownership passes to the Session, which holds the lock for its whole life. When another copy has
// the folder, the throw comes before the log file or the store is opened.
std::unique_ptr<engine::DataDirLock> LockFolder(const std::filesystem::path& dir) {
    auto lock = std::make_unique<engine::DataDirLock>(dir);
    if (lock->TakenByAnother())
        throw SessionError("the game is already running with the data folder " + dir.string());
    return lock;
}

}  // namespace

Session::Session(const Options& options, bool logToStderr, std::ostream* err)
    : Session(ReadSettings(options), logToStderr, err) {}

Session::Session(Settings settings, bool logToStderr, std::ostream* err)
    : settings_(std::move(settings)),
      dir_(settings_.options.replay ? std::filesystem::path{} : DataFolder(settings_)),
      lock_(settings_.options.replay ? std::unique_ptr<engine::DataDirLock>{} : LockFolder(dir_)),
      replay_(settings_.options.replay
                  ? std::make_unique<RunRecord>(RunRecord::Read(*settings_.options.replay))
                  : nullptr),
      seed_(replay_ ? replay_->seed : SeedFrom(settings_.options)),
      runtime_(RuntimeOptions(logToStderr, err)) {
    for (const std::string& note : settings_.notes) engine::Log::Write(note);
    sdk::Settings::Current() = settings_.standIns;
    if (settings_.options.record)
        recorder_ =
            std::make_unique<RunRecorder>(*settings_.options.record, seed_, engine::Prefs::Store(), err);
    RegisterMainScene(engine(), settings_.services);
    engine().LoadSceneNow(scene::kSceneName);
}

// The log sinks, then the store: what opening the store logs reaches the log file.
game::Runtime::Options Session::RuntimeOptions(bool logToStderr, std::ostream* err) {
    game::Runtime::Options o;
    o.seed = seed_;
    // A recorded run ends with the same store on whatever day it is replayed.
    if (replay_ || settings_.options.record) o.today = [] { return std::string(kRecordedRunDate); };
    if (logToStderr) {
        const auto level =
            settings_.options.verbose ? engine::Log::Level::Debug : engine::Log::Level::Warning;
        o.logSinks.push_back([level] {
            return engine::Log::AddSink([](std::string_view line) { std::cerr << line << '\n'; }, level);
        });
    }
    if (replay_) {
        // A replay never opens the data folder: its store lives in memory, filled from the file.
        o.openStore = [this] {
            auto store = std::make_unique<engine::MemoryPrefStore>();
            StoreFromJson(replay_->startStore, *store);
            return std::unique_ptr<engine::PrefStore>(std::move(store));
        };
        // Leaves before the log file and the folder's store are added, because dir_ is empty in a
        // replay.
        return o;
    }
    o.logSinks.push_back([dir = dir_] { return engine::InstallLogFile(dir); });
    o.openStore = [dir = dir_, err] {
        std::string notKept;
        auto store = engine::OpenPrefStore(dir, &notKept);
        if (!notKept.empty())
            *(err ? err : &std::cerr) << "numbrick: progress will not be kept: " << notKept
                                      << "; this run plays on a copy in memory" << std::endl;
        return store;
    };
    return o;
}

// Dropping the recorder makes a second call do nothing, so RunWindow can end the record early and
// the destructor can still call this. Pointers got from recorder() are dead afterwards.
void Session::EndRecording() {
    if (recorder_) recorder_->Finish(engine().Draw(), settings_.fonts);
    recorder_.reset();
}

Session::~Session() {
    // The record is ended first because its last picture is drawn from the scene that the next
    // line unloads.
    EndRecording();
    engine().LoadSceneNow("");  // destroy the scene while the store is still open
}

nlohmann::ordered_json Session::State() const {
    nlohmann::ordered_json j;
    game::GameSelector* sel = Selector();
    nlohmann::ordered_json games = nlohmann::ordered_json::array();
    if (sel)
        for (auto& p : sel->gamePresets) games.push_back(p->name);
    j["games"] = games;
    game::BaseGameController* game = sel ? sel->CurrentGame() : nullptr;
    const std::string id = game ? game->object().name() : "";
    j["game"] = id;
    j["index"] = sel ? sel->CurrentGameIndex() : -1;
    j["timeScale"] = engine::Time::timeScale();
    const game::Cell size = game ? game->BoardSize() : game::Cell{0, 0};
    j["w"] = size.x;
    j["h"] = size.y;
    j["field"] = game ? game->FieldNumbers() : std::vector<int>{};
    j["overlay"] = scene::OverlayShown();
    auto record = id.empty() ? nullptr : game::UserProgress::Current().GetGameState<game::GameState>(id);
    j["score"] = record ? record->Score() : 0;
    j["topScore"] = record ? record->TopScore() : 0;
    j["coins"] = game::UserProgress::Current().Coins();
    j["gameOver"] = sel && sel->gameOver && sel->gameOver->activeSelf();
    j["locked"] = sel ? !sel->isGameAvailable : false;
    scene::AddChromeState(j);
    if (game)
        for (auto& [name, values] : game->Extras()) j[name] = values;
    return j;
}

namespace {

// Plays the record's commands, then compares the store and the picture with the recorded
// end. 0 when they match (or the record has no end, which is said), 3 when they differ, 2 on a
// bad line.
int Replay(const RunRecord& record, const std::string& file, app::Driver& driver, engine::Engine& eng,
           const engine::FontPaths& fonts, std::ostream& err) {
    for (const auto& [number, line] : record.commands) {
        try {
            driver.Execute(line, number);
        } catch (const app::DriverError& e) {
            err << file << " line " << e.line << ": " << e.what() << std::endl;
            return 2;
        }
    }
    int status = 0;
    if (!record.endStore && !record.endPicture)
        err << "numbrick: " << file
            << " has no recorded end (the run stopped before it finished): the inputs were replayed, "
               "nothing was compared"
            << std::endl;
    if (record.endStore) {
        const nlohmann::json now = StoreToJson(engine::Prefs::Store());
        if (now != *record.endStore) {
            status = 3;
            err << "numbrick: the replay ends with another store than the recorded run\n"
                << StoreDifference(*record.endStore, now) << std::endl;
        }
    }
    if (record.endPicture) {
        try {
            const std::string hash = PictureHash(eng.Draw(), fonts);
            if (hash != *record.endPicture) {
                status = 3;
                err << "numbrick: the replay ends with another picture than the recorded run (" << hash
                    << ", recorded " << Cut(*record.endPicture, 200) << ")" << std::endl;
            }
        } catch (const std::exception& e) {
            err << "numbrick: the last picture cannot be compared: " << e.what() << std::endl;
        }
    }
    return status;
}

}  // namespace

int RunHeadless(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
    // A script that cannot be read is a usage error, found before anything starts.
    std::ifstream file;
    if (options.script) {
        std::error_code ec;
        if (std::filesystem::is_directory(*options.script, ec)) {
            err << "numbrick: cannot read the script " << *options.script << ": it is a folder" << std::endl;
            return 2;
        }
        file.open(*options.script);
        if (!file) {
            err << "numbrick: cannot read the script " << *options.script << ": " << std::strerror(errno)
                << std::endl;
            return 2;
        }
    }
    if (const std::string font = NamedFontProblem(ReadSettings(options).fonts); !font.empty()) {
        err << "numbrick: " << font << std::endl;
        return 2;
    }
    std::unique_ptr<Session> session;
    try {
        session = std::make_unique<Session>(ReadSettings(options), false, &err);
    } catch (const RecordError& e) {
        err << "numbrick: " << e.what() << std::endl;
        return 2;
    } catch (const std::exception& e) {
        err << "numbrick: " << e.what() << std::endl;
        return 1;
    }
    std::unique_ptr<engine::HeadlessRenderer> renderer;
    int shotWidth = 540, shotHeight = 960;
    app::DriverHooks hooks;
    hooks.resized = [&](int w, int h) {
        shotWidth = w, shotHeight = h;
        renderer.reset();
        if (RunRecorder* rec = session->recorder()) rec->Window(w, h);
    };
    hooks.state = [&] { return session->State(); };
    hooks.gameLog = [] {
        game::GameSelector* sel = Selector();
        game::BaseGameController* shown = sel ? sel->CurrentGame() : nullptr;
        auto record =
            shown ? game::UserProgress::Current().GetGameState<game::GameState>(shown->object().name())
                  : nullptr;
        return record ? record->GetLog() : nlohmann::ordered_json::object();
    };
    hooks.cellCenter = [](int x, int y) -> std::optional<engine::Vec2> {
        game::GameSelector* sel = Selector();
        if (!sel || !sel->CurrentGame()) return std::nullopt;
        return sel->CurrentGame()->CellScreenPosition({x, y});
    };
    hooks.figures = FigureTrayHooks();
    hooks.screenshot = [&](const std::string& file, std::string& why) {
        try {
            if (!renderer)
                renderer = std::make_unique<engine::HeadlessRenderer>(shotWidth, shotHeight,
                                                                      session->settings().fonts);
            return engine::HeadlessRenderer::WritePng(renderer->Render(session->engine().Draw()), file, &why);
        } catch (const std::exception& e) {
            why = e.what();
            return false;
        }
    };
    if (RunRecorder* rec = session->recorder()) {
        hooks.pointerPushed = [rec](const engine::PointerInput& p) { rec->Pointer(p); };
        hooks.keyPushed = [rec](engine::Key k) { rec->Key(k); };
    }
    app::Driver driver(session->engine(), hooks, out, err);
    int replayed = 0;
    if (const RunRecord* replay = session->replay()) {
        replayed =
            Replay(*replay, *options.replay, driver, session->engine(), session->settings().fonts, err);
        if (replayed == 2) return 2;
    }
    int status = 0;
    if (options.script) {
        status = driver.Run(file);
        // A read that fails part way (an unreadable file) is no end of the script.
        if (file.bad()) {
            err << "numbrick: cannot read the script " << *options.script << std::endl;
            return 2;
        }
    } else {
        status = driver.Run(in);
    }
    return status != 0 ? status : replayed;
}

namespace {

// A closed terminal (SIGHUP) ends the game as Ctrl+C does: through the window loop's quit, so
// the window's place and the store are kept. SDL turns SIGTERM into that quit.
extern "C" void EndOnHangup(int) { raise(SIGTERM); }

void QuitOnHangup() {
    struct sigaction old {};
    // Started under nohup: the hangup stays ignored.
    if (sigaction(SIGHUP, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
    struct sigaction on {};
    on.sa_handler = EndOnHangup;
    sigemptyset(&on.sa_mask);
    sigaction(SIGHUP, &on, nullptr);
}

}  // namespace

int RunWindow(const Options& options) {
    // The data folder first: a second copy on it ends before it opens a window.
    std::unique_ptr<Session> started;
    if (const std::string font = NamedFontProblem(ReadSettings(options).fonts); !font.empty()) {
        std::cerr << "numbrick: " << font << std::endl;
        return 2;
    }
    try {
        started = std::make_unique<Session>(ReadSettings(options), true);
    } catch (const RecordError& e) {
        std::cerr << "numbrick: " << e.what() << std::endl;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "numbrick: " << e.what() << std::endl;
        return 1;
    }
    Session& session = *started;
    std::unique_ptr<engine::SdlWindow> window;
    try {
        engine::SdlWindow::Options wo = WindowOptions(engine::Prefs::Store());
        wo.fonts = session.settings().fonts;
        wo.renderer = session.settings().renderer;
        window = std::make_unique<engine::SdlWindow>(wo);
    } catch (const engine::BackendError& e) {
        std::cerr << "numbrick: " << e.what() << std::endl;
        return 1;
    }
    QuitOnHangup();
    engine::SdlCursor cursor;
    engine::SdlHaptic haptic;
    sdk::Vibration::SetDevice([&haptic](int ms, int amplitude) { return haptic.Rumble(ms, amplitude); });
    SdlLoopScreen screen(*window);
    WindowLoop loop(session.engine(), screen);
    if (RunRecorder* rec = session.recorder()) {
        // The window's size as the turn's first frame takes it, so a replay rearranges the
        // scene at the same frame; then the input of the turn's last frame.
        loop.onScreenSize = [rec, &window] {
            int w = 0, h = 0;
            SDL_GetWindowSize(window->window(), &w, &h);
            rec->Window(w, h);
        };
        loop.onInput = [rec](const engine::WindowEvents& ev) { rec->Frame(ev.pointers, ev.keysDown); };
    }
    loop.onFirstFrame = [] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - processStart)
                            .count();
        engine::Log::Write("first frame drawn after " + std::to_string(ms) + " ms");
        // Opening the sound device takes a while; the first picture does not wait for it.
        engine::Audio::InstallSink(std::make_unique<engine::SdlAudio>());
    };
    loop.Run();
    // The run's record ends with the game; where the window was is no part of it.
    session.EndRecording();
    KeepPlacement(engine::Prefs::Store(), window->WindowedPlacement());
    engine::Audio::InstallSink(nullptr);
    sdk::Vibration::SetDevice(nullptr);
    return 0;
}

int RunVerify(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string& path = *options.verify;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        err << "numbrick: cannot read the game log " << path << ": it is a folder" << std::endl;
        return 2;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        err << "numbrick: cannot read the game log " << path << ": " << std::strerror(errno) << std::endl;
        return 2;
    }
    // One byte past the limit is enough for the rules to refuse a log as too large.
    std::string text(game::rules::GameLog::kMaxBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad()) {
        err << "numbrick: cannot read the game log " << path << std::endl;
        return 2;
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    const game::rules::Verdict verdict = game::rules::Verify(text);
    out << game::rules::Describe(verdict);
    out.flush();
    return verdict.ok ? 0 : 1;
}

}  // namespace app
