// Feeds arbitrary text to the readers of the saved records: each game state class, and the
// progress record loaded through the store as a run loads it. Reading must never crash or
// throw, and must be stable: what a record writes reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "records/GameState.hpp"
#include "records/UserProgress.hpp"
#include "shell/Runtime.hpp"

namespace {

template <class T>
void CheckRecord(std::string_view text) {
    T record;
    // A read top score is never below 0 nor below the read score.
    if (record.FromJson(text) && (record.TopScore() < 0 || record.TopScore() < record.Score())) std::abort();
    const std::string written = record.ToJson();
    T again;
    if (!again.FromJson(written) || again.ToJson() != written) std::abort();
}

std::string SavedProgress() {
    game::UserProgress::Current().Save();
    return engine::Prefs::GetString("UserProgress");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckRecord<game::GameState>(text);
    CheckRecord<game::GameState1010>(text);
    CheckRecord<game::GameState2048Bricks>(text);

    game::Runtime run;
    engine::Prefs::SetString("UserProgress", text);
    engine::Prefs::SetString("Game", text);
    const std::string saved = SavedProgress();
    run.ReloadProgress();
    if (SavedProgress() != saved) std::abort();

    // The cache reads the same text as each class in turn, upgrading the entry.
    auto& progress = game::UserProgress::Current();
    auto plain = progress.GetGameState<game::GameState>("Game");
    auto figures = progress.GetGameState<game::GameState1010>("Game");
    auto bricks = progress.GetGameState<game::GameState2048Bricks>("Game");
    if (!plain || !figures || !bricks || progress.GetGameState<game::GameState>("Game") != bricks)
        std::abort();
    progress.SaveGameState("Game");
    engine::Log::Drain();
    return 0;
}
