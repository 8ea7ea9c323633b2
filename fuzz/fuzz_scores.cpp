// Feeds arbitrary text to the games-service stand-in as its stored scores. Reading must
// never crash, must list scores highest first, and must keep unreadable text aside as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "sdk/GamesService.hpp"
#include "shell/Runtime.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    game::Runtime run;
    engine::Prefs::SetString(sdk::GamesService::kScoresKey, text);
    const auto scores = sdk::GamesService::BestScores("numbrick.best");
    if (!std::is_sorted(scores.rbegin(), scores.rend())) std::abort();
    const std::string aside = engine::Prefs::GetString("sdk.games.scores.unreadable", "");
    if (!aside.empty() && aside != text) std::abort();
    engine::Log::Drain();
    return 0;
}
