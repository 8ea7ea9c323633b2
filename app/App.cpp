#include "app/App.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "app/Scene.hpp"
#include "app/WindowLoop.hpp"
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
    const auto dir = engine::DataDir::Prepare(options.dataDir ? std::filesystem::path(*options.dataDir)
                                                              : std::filesystem::path{});
    if (int id = engine::InstallLogFile(dir)) sinks_.push_back(id);
    engine::Prefs::Install(engine::OpenPrefStore(dir));
    engine::Random::Seed(SeedFrom(options));
    RegisterMainScene(eng_);
    eng_.LoadSceneNow(kSceneName);
}

Session::~Session() {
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
    tools::Driver driver(session->engine(), hooks, out, err);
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

namespace {
engine::SdlWindow::Options::Renderer RendererFor(const Options& options) {
    std::string name = options.renderer.value_or("");
    if (name.empty())
        if (const char* v = std::getenv(kRendererSetting)) name = v;
    return name == "gpu" ? engine::SdlWindow::Options::Renderer::Gpu
                         : engine::SdlWindow::Options::Renderer::Software;
}
}  // namespace

int RunWindow(const Options& options) {
    std::unique_ptr<engine::SdlWindow> window;
    try {
        engine::SdlWindow::Options wo;
        wo.fonts = Fonts(options);
        wo.renderer = RendererFor(options);
        window = std::make_unique<engine::SdlWindow>(wo);
    } catch (const engine::BackendError& e) {
        std::cerr << "numbrick: " << e.what() << std::endl;
        return 1;
    }
    Session session(options, true);
    SdlLoopScreen screen(*window);
    WindowLoop loop(session.engine(), screen);
    loop.onFirstFrame = [] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - processStart)
                            .count();
        engine::Log::Write("first frame drawn after " + std::to_string(ms) + " ms");
        // Opening the sound device takes a while; the first picture does not wait for it.
        engine::Audio::InstallSink(std::make_unique<engine::SdlAudio>());
    };
    loop.Run();
    engine::Audio::InstallSink(nullptr);
    return 0;
}

}  // namespace app
