#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "engine/Random.hpp"
#include "records/UserProgress.hpp"
#include "sdk/Settings.hpp"
#include "ui/ThemeController.hpp"

namespace game {

// One run of the game: the log sinks, the preference store, the random source, the progress
// record, the theme controller, the stand-ins' settings and the engine, made in that order
// and ended in the reverse one. The static accessors (Prefs, Random, UserProgress::Current,
// ThemeController::Instance, sdk::Settings::Current, Engine::Current) reach this run's
// members. Only one lives at a time; a new run is a new Runtime, so nothing of the last one
// is left over.
class Runtime {
  public:
    struct Options {
        std::uint64_t seed = 1;
        // Each adds a sink to the log and returns its id (0: none). Called first, in order, so
        // they see everything the start writes; the sinks are removed when the run ends.
        std::vector<std::function<int()>> logSinks;
        // Opens the store of the run, once the sinks are in place. Unset: `store`.
        std::function<std::unique_ptr<engine::PrefStore>()> openStore;
        // A store made beforehand; none: an empty store in memory.
        std::unique_ptr<engine::PrefStore> store;
        // The day a finished game is recorded under (YYYY-MM-DD). Unset: the local date.
        std::function<std::string()> today;
    };

    // Both throw std::logic_error while another Runtime lives.
    Runtime();  // seed 1, an empty store in memory, no sinks
    explicit Runtime(Options options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The live run; throws when there is none.
    static Runtime& Current();
    static bool Running();

    engine::Engine& engine() { return *engine_; }
    engine::PrefStore& store() { return *store_; }
    engine::RandomSource& random() { return random_; }
    sdk::Settings& settings() { return settings_; }
    std::string Today() const;

    // Forgets the progress record and its game states: the next use reads them from the
    // store, as a new run does. For tests of restoring, which keep their scene.
    void ReloadProgress();
    // Forgets the theme controller: the next use builds it from the registered collection.
    void RebuildThemes();

  private:
    void End();

    std::vector<int> sinks_;
    std::function<std::string()> today_;
    std::unique_ptr<engine::PrefStore> store_;
    engine::RandomSource random_;
    sdk::Settings settings_;
    std::unique_ptr<UserProgress> progress_;
    std::unique_ptr<ThemeController> themes_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace game
