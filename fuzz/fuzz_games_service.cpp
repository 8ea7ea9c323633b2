// The games-service stand-in's write and display path on arbitrary stored scores, player
// names and leaderboard ids: score reports and the leaderboard screen, in any order. Nothing
// may crash; the kept scores stay the best ten, highest first, and the screen lists no more.
//
// Input: sections split by the byte 0x1e: the stored scores text, the player's name, then
// actions (one byte each, some followed by a score or an id).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzBytes.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "sdk/GamesService.hpp"
#include "sdk/Settings.hpp"
#include "shell/Runtime.hpp"

namespace {

std::vector<std::string_view> Sections(std::string_view in) {
    std::vector<std::string_view> out;
    size_t from = 0;
    for (size_t at; (at = in.find('\x1e', from)) != std::string_view::npos && out.size() < 2; from = at + 1)
        out.push_back(in.substr(from, at - from));
    out.push_back(in.substr(from));
    return out;
}

void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Current().Step(0.1f);
}

void CheckKept(const std::string& id) {
    const auto best = sdk::GamesService::BestScores(id);
    if (best.size() > static_cast<size_t>(sdk::GamesService::kKept)) std::abort();
    if (!std::is_sorted(best.rbegin(), best.rend())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto sections = Sections(std::string_view(reinterpret_cast<const char*>(data), size));
    {
        game::Runtime run;
        if (!sections[0].empty()) engine::Prefs::SetString(sdk::GamesService::kScoresKey, sections[0]);
        sdk::Settings::Current() = {};
        if (sections.size() > 1) sdk::Settings::Current().playerName = std::string(sections[1]);
        sdk::GamesService::Initialize({});
        sdk::GamesService::Activate();
        sdk::GamesService::Authenticate(nullptr);
        Frames(5);
        // Signed in by now, or no report would be written at all.
        if (!sdk::GamesService::IsAuthenticated()) std::abort();
        const std::string_view actions = sections.size() > 2 ? sections[2] : std::string_view{};
        fuzzing::Bytes in(reinterpret_cast<const uint8_t*>(actions.data()), actions.size());
        const std::vector<std::string> ids{"numbrick.best", "numbrick.other", ""};
        std::string id = ids[0];
        for (int steps = 0; !in.empty() && steps < 200; ++steps) {
            switch (in.Below(6)) {
                case 0: {
                    const std::int64_t score = static_cast<std::int64_t>(in.Word()) << (in.Below(3) * 16) |
                                               (in.Bit() ? std::int64_t{-1} << 62 : 0);
                    sdk::GamesService::ReportScore(score, id, nullptr);
                    Frames(1);
                    CheckKept(id);
                    break;
                }
                case 1: {
                    sdk::GamesService::ShowLeaderboard(id);
                    Frames(1);
                    if (engine::Find("leaderboard/Row" + std::to_string(sdk::GamesService::kKept + 1)))
                        std::abort();
                    break;
                }
                case 2:
                    sdk::GamesService::SignOut();
                    Frames(1);
                    break;
                case 3:
                    id = ids[static_cast<size_t>(in.Below(static_cast<int>(ids.size())))];
                    break;
                case 4:
                    id = in.Text(static_cast<size_t>(in.Below(40)));
                    break;
                default:
                    sdk::GamesService::Authenticate(nullptr);
                    Frames(4);
                    break;
            }
        }
        CheckKept(id);
    }
    engine::Log::Drain();
    return 0;
}
