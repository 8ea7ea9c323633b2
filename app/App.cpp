#include "app/App.hpp"

#include <chrono>
#include <fstream>
#include <iostream>

#include "app/Scene.hpp"
#include "core/GameSelector.hpp"
#include "core/GameState.hpp"
#include "core/UserProgress.hpp"
#include "engine/Audio.hpp"
#include "engine/DataDir.hpp"
#include "engine/Log.hpp"
#include "engine/MemoryPrefStore.hpp"
#include "engine/Platform.hpp"
#include "engine/Prefs.hpp"
#include "engine/Random.hpp"
#include "engine/SqlitePrefStore.hpp"
#include "engine/Time.hpp"
#include "engine/headless/BackendError.hpp"
#include "engine/headless/HeadlessRenderer.hpp"
#include "engine/sdl/SdlAudio.hpp"
#include "engine/sdl/SdlWindow.hpp"
#include "tools/Driver.hpp"

namespace app {
namespace {

const auto processStart = std::chrono::steady_clock::now();

std::uint64_t SeedFrom(const Options& o) {
    if (o.seed) return *o.seed;
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

engine::FontPaths Fonts(const Options& o) {
    engine::FontPaths f = engine::FontPaths::FromEnvironment();
    if (o.font) f.regular = f.bold = *o.font;
    return f;
}

game::GameSelector* Selector() {
    engine::Object* o = engine::Find("GameSelector");
    return o ? o->GetComponent<game::GameSelector>() : nullptr;
}

}  // namespace

Session::Session(const Options& options, bool logToStderr) {
    if (logToStderr)
        sinks_.push_back(engine::Log::AddSink([](std::string_view line) { std::cerr << line << '\n'; }));
    fonts_ = Fonts(options);
    std::uint64_t seed = 0;
    if (options.replay) {
        // A replay never opens the data folder: its store lives in memory, filled from the file.
        replay_ = std::make_unique<RunRecord>(RunRecord::Read(*options.replay));
        auto store = std::make_unique<engine::MemoryPrefStore>();
        StoreFromJson(replay_->startStore, *store);
        engine::Prefs::Install(std::move(store));
        seed = replay_->seed;
    } else {
        const auto dir = engine::DataDir::Prepare(options.dataDir ? std::filesystem::path(*options.dataDir)
                                                                  : std::filesystem::path{});
        if (int id = engine::InstallLogFile(dir)) sinks_.push_back(id);
        engine::Prefs::Install(engine::OpenPrefStore(dir));
        seed = SeedFrom(options);
    }
    engine::Random::Seed(seed);
    if (options.record)
        recorder_ = std::make_unique<RunRecorder>(*options.record, seed, engine::Prefs::Store());
    RegisterMainScene(eng_);
    eng_.LoadSceneNow(kSceneName);
}

Session::~Session() {
    if (recorder_) recorder_->Finish(eng_.Draw(), fonts_);
    eng_.LoadSceneNow("");  // destroy the scene while the store is still open
    engine::Prefs::Install(std::make_unique<engine::MemoryPrefStore>());
    for (int id : sinks_) engine::Log::RemoveSink(id);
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
    auto record = id.empty() ? nullptr : game::UserProgress::Current().GetGameState<game::GameState>(id);
    j["score"] = record ? record->Score() : 0;
    j["topScore"] = record ? record->TopScore() : 0;
    j["coins"] = game::UserProgress::Current().Coins();
    j["gameOver"] = sel && sel->gameOver && sel->gameOver->activeSelf();
    j["locked"] = sel ? !sel->isGameAvailable : false;
    if (game)
        for (auto& [name, values] : game->Extras()) j[name] = values;
    return j;
}

namespace {

// Plays the record's commands, then compares the store and the picture with the recorded
// end. 0 when they match (or the record has no end), 3 when they differ, 2 on a bad line.
int Replay(const RunRecord& record, const std::string& file, tools::Driver& driver, engine::Engine& eng,
           const engine::FontPaths& fonts, std::ostream& err) {
    for (const auto& [number, line] : record.commands) {
        try {
            driver.Execute(line, number);
        } catch (const tools::DriverError& e) {
            err << file << " line " << e.line << ": " << e.what() << std::endl;
            return 2;
        }
    }
    int status = 0;
    if (record.endStore) {
        const nlohmann::json now = StoreToJson(engine::Prefs::Store());
        if (now != *record.endStore) {
            status = 3;
            err << "numbrick: the replay ends with another store than the recorded run\n  recorded: "
                << record.endStore->dump() << "\n  replayed: " << now.dump() << std::endl;
        }
    }
    if (record.endPicture) {
        try {
            const std::string hash = PictureHash(eng.Draw(), fonts);
            if (hash != *record.endPicture) {
                status = 3;
                err << "numbrick: the replay ends with another picture than the recorded run (" << hash
                    << ", recorded " << *record.endPicture << ")" << std::endl;
            }
        } catch (const std::exception& e) {
            err << "numbrick: the last picture cannot be compared: " << e.what() << std::endl;
        }
    }
    return status;
}

int RunDriver(const Options& options, tools::Driver& driver, std::istream& in, std::ostream& err);

}  // namespace

int RunHeadless(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
    std::unique_ptr<Session> session;
    try {
        session = std::make_unique<Session>(options, false);
    } catch (const std::exception& e) {
        err << "numbrick: " << e.what() << std::endl;
        return 1;
    }
    std::unique_ptr<engine::HeadlessRenderer> renderer;
    tools::DriverHooks hooks;
    hooks.state = [&] { return session->State(); };
    hooks.cellCenter = [](int x, int y) -> std::optional<engine::Vec2> {
        game::GameSelector* sel = Selector();
        if (!sel || !sel->CurrentGame()) return std::nullopt;
        return sel->CurrentGame()->CellScreenPosition({x, y});
    };
    hooks.screenshot = [&](const std::string& file, std::string& why) {
        try {
            if (!renderer) renderer = std::make_unique<engine::HeadlessRenderer>(540, 960, Fonts(options));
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
    tools::Driver driver(session->engine(), hooks, out, err);
    int replayed = 0;
    if (const RunRecord* replay = session->replay()) {
        replayed = Replay(*replay, *options.replay, driver, session->engine(), Fonts(options), err);
        if (replayed == 2) return 2;
    }
    const int status = RunDriver(options, driver, in, err);
    return status != 0 ? status : replayed;
}

namespace {
int RunDriver(const Options& options, tools::Driver& driver, std::istream& in, std::ostream& err) {
    if (options.script) {
        std::ifstream file(*options.script);
        if (!file) {
            err << "numbrick: cannot read the script " << *options.script << std::endl;
            return 2;
        }
        return driver.Run(file);
    }
    return driver.Run(in);
}
}  // namespace

int RunWindow(const Options& options) {
    std::unique_ptr<engine::SdlWindow> window;
    try {
        engine::SdlWindow::Options wo;
        wo.fonts = Fonts(options);
        window = std::make_unique<engine::SdlWindow>(wo);
    } catch (const engine::BackendError& e) {
        std::cerr << "numbrick: " << e.what() << std::endl;
        return 1;
    }
    Session session(options, true);
    engine::Engine& eng = session.engine();
    engine::Audio::InstallSink(std::make_unique<engine::SdlAudio>());

    constexpr double kFrame = 1.0 / 60;
    double next = engine::SdlWindow::Now();
    bool first = true;
    while (!engine::Platform::QuitRequested()) {
        const bool busy = first || eng.Busy();
        engine::WindowEvents ev = busy ? window->WaitUntil(next) : window->Wait(500);
        next = std::max(next + kFrame, engine::SdlWindow::Now());
        if (ev.quit) break;
        for (auto& p : ev.pointers) eng.PushPointer(p);
        for (auto k : ev.keysDown) eng.PushKey(k);
        if (RunRecorder* rec = session.recorder()) rec->Frame(ev.pointers, ev.keysDown);
        if (!busy && !ev.Any()) continue;
        eng.Step(static_cast<float>(kFrame));
        window->Present(eng.Draw());
        if (first) {
            first = false;
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - processStart)
                                .count();
            engine::Log::Write("first frame drawn after " + std::to_string(ms) + " ms");
        }
    }
    engine::Audio::InstallSink(nullptr);
    return 0;
}

}  // namespace app
