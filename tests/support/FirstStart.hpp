#pragma once
// Scenario runs begin past the first-start tutorial unless a test is about it.
#include <filesystem>

#include "engine/SqlitePrefStore.hpp"

namespace testing_support {

inline void SkipFirstStartTutorial(const std::filesystem::path& dataDir) {
    auto store = engine::OpenPrefStore(dataDir);
    if (!store->HasKey("tutorialOn")) store->SetInt("tutorialOn", 1);
}

}  // namespace testing_support
