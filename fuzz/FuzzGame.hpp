#pragma once
// What the targets that start one game on a built saved state share: the checks that name
// themselves, the engine they run in, and a fresh store for each input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/records/UserProgressForTests.hpp"
#include "engine/Engine.hpp"
#include "engine/MemoryPrefStore.hpp"
#include "engine/Prefs.hpp"
#include "engine/Random.hpp"
#include "engine/Time.hpp"
#include "ui/CoinVFX.hpp"
#include "ui/ThemeController.hpp"
#include "ui/Themes.hpp"

namespace fuzzing {

// A broken promise names itself before the abort, so a finding reads without a debugger.
#define Require(ok) ::fuzzing::Check_((ok), #ok, __FILE__, __LINE__)
inline void Check_(bool ok, const char* what, const char* file, int line) {
    if (ok) return;
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
    std::abort();
}

struct World {
    engine::Engine eng;
    World() {
        game::RegisterThemes();
        game::RegisterCoinVFX();
    }
};

// An empty store in memory, no cached progress or theme, the random numbers seeded.
inline void FreshStore(std::uint64_t seed) {
    engine::Prefs::Install(std::make_unique<engine::MemoryPrefStore>());
    game::ResetUserProgressForTests();
    game::ThemeController::ResetInstance();
    engine::Random::Seed(seed);
    engine::Time::setTimeScale(1);
}

}  // namespace fuzzing
