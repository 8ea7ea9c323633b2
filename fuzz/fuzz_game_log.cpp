// Feeds arbitrary text to the game-log reader and replay, as the server and --verify do.
// Reading must never crash or throw; a log that reads back is replayed twice to the same
// verdict, and a verdict that refuses says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rules/GameLog.hpp"
#include "rules/Verify.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const game::rules::Verdict first = game::rules::Verify(text);
    if (!first.ok && first.reason.empty()) std::abort();
    if (auto log = game::rules::GameLog::FromJson(text)) {
        // What was read writes back to a log that reads the same and replays the same.
        const auto again = game::rules::GameLog::FromJson(log->ToJson());
        if (!again || again->ToJson() != log->ToJson()) std::abort();
        const game::rules::Verdict second = game::rules::Verify(*again);
        if (second.ok != first.ok || second.score != first.score || second.moves != first.moves ||
            second.badMove != first.badMove)
            std::abort();
    }
    return 0;
}
