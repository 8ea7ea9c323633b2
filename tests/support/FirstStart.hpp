#pragma once
// Scenario runs begin past the first-start tutorial unless a test is about it.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "app/App.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"

namespace testing_support {

inline void SkipFirstStartTutorial(const std::filesystem::path& dataDir) {
    auto store = engine::OpenPrefStore(dataDir);
    if (!store->HasKey("tutorialOn")) store->SetInt("tutorialOn", 1);
}

// A headless start of the program on `dataDir`, past the tutorial (a run of its own, so
// nothing of an earlier run in this process is left).
inline std::unique_ptr<app::Session> StartSession(const std::filesystem::path& dataDir, std::uint64_t seed) {
    app::Options o;
    o.seed = seed;
    o.dataDir = dataDir.string();
    SkipFirstStartTutorial(dataDir);
    return std::make_unique<app::Session>(o, false);
}

}  // namespace testing_support
