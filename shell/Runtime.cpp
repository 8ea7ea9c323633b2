#include "shell/Runtime.hpp"

#include <stdexcept>
#include <utility>

#include "engine/Audio.hpp"
#include "engine/Log.hpp"
#include "engine/MemoryPrefStore.hpp"
#include "engine/Platform.hpp"
#include "records/FinishedGames.hpp"
#include "sdk/Vibration.hpp"
#include "ui/Themes.hpp"

namespace game {
namespace {
Runtime* current = nullptr;
// Log lines written until the last run ended; the next run starts without them, but keeps
// what came between (its own start-up: the data folder, the store file).
std::uint64_t lastRunEnded = 0;
}  // namespace

Runtime::Runtime() : Runtime(Options{}) {}

Runtime::Runtime(Options options) {
    if (current) throw std::logic_error("a game::Runtime is already running; end it before starting another");
    current = this;
    try {
        engine::Log::ForgetBefore(lastRunEnded);
        for (auto& add : options.logSinks)
            if (int id = add ? add() : 0) sinks_.push_back(id);
        store_ = options.openStore ? options.openStore() : std::move(options.store);
        if (!store_) store_ = std::make_unique<engine::MemoryPrefStore>();
        engine::Prefs::SetCurrent(store_.get());
        today_ = std::move(options.today);
        random_.Seed(options.seed);
        engine::Random::SetCurrent(&random_);
        sdk::Settings::SetCurrent(&settings_);
        UserProgress::UseSlot(&progress_);
        ThemeController::UseSlot(&themes_);
        // Process-wide switches a run may have left behind.
        engine::Platform::ClearQuit();
        engine::Audio::SetMasterVolume(1);
        sdk::Vibration::ResetCount();
        RegisterThemes();
        engine_ = std::make_unique<engine::Engine>();
    } catch (...) {
        End();
        throw;
    }
}

Runtime::~Runtime() { End(); }

std::string Runtime::Today() const { return today_ ? today_() : FinishedGames::LocalDate(); }

// The engine goes first: its objects may still reach the progress, the themes and the store
// as they are destroyed. The store goes before the sinks, so what closing it logs is seen.
void Runtime::End() {
    engine_.reset();
    ThemeController::UseSlot(nullptr);
    themes_.reset();
    UserProgress::UseSlot(nullptr);
    progress_.reset();
    sdk::Settings::SetCurrent(nullptr);
    engine::Random::SetCurrent(nullptr);
    engine::Prefs::SetCurrent(nullptr);
    store_.reset();
    for (int id : sinks_) engine::Log::RemoveSink(id);
    sinks_.clear();
    lastRunEnded = engine::Log::LinesWritten();
    current = nullptr;
}

Runtime& Runtime::Current() {
    if (!current) throw std::logic_error("no game::Runtime is running");
    return *current;
}

bool Runtime::Running() { return current != nullptr; }

void Runtime::ReloadProgress() { progress_.reset(); }

void Runtime::RebuildThemes() { themes_.reset(); }

}  // namespace game
