#pragma once
// The set-up every game bench starts from, once its engine exists.
#include <memory>

#include "core/records/UserProgressForTests.hpp"
#include "engine/MemoryPrefStore.hpp"
#include "engine/Prefs.hpp"
#include "engine/Random.hpp"
#include "ui/ThemeController.hpp"
#include "ui/Themes.hpp"

namespace bench {

// Settings in memory, fresh progress and theme, the themes known, the random seeded: every
// run sees the same game.
inline void FreshGameWorld() {
    engine::Prefs::Install(std::make_unique<engine::MemoryPrefStore>());
    game::ResetUserProgressForTests();
    game::RegisterThemes();
    game::ThemeController::ResetInstance();
    engine::Random::Seed(1);
}

}  // namespace bench
