/*
 * Rebuilds the two shared settings objects that `Current()` hands out: defaults first, then the
 * environment, then the command line, so a later source wins over an earlier one. Both are reset
 * on entry, so a second call keeps nothing that the first one set. House-ad entries that are
 * turned down go to the log.
 */
#include "app/ServiceOptions.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.hpp"
#include "scene/SceneServices.hpp"
#include "sdk/Settings.hpp"
#include "services/StorePage.hpp"

namespace app {
namespace {

// "id:Title,id:Title"; entries without a valid store identifier are left out.
std::vector<std::pair<std::string, std::string>> ParseHouseAds(const std::string& list) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start <= list.size()) {
        // With no comma left, `find` gives npos and `min` cuts it to the list's end; `start` then
        // becomes size + 1, which ends the loop.
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string entry = list.substr(start, end - start);
        const size_t colon = entry.find(':');
        const std::string id = entry.substr(0, colon);
        if (game::IsStorePackageId(id))
            out.emplace_back(id, colon == std::string::npos ? id : entry.substr(colon + 1));
        else if (!entry.empty())
            engine::Log::Write("NUMBRICK_HOUSE_ADS: left out '" + entry + "', not a store identifier");
        start = end + 1;
    }
    return out;
}

}  // namespace

void ApplyServiceOptions(const Options& o) {
    sdk::Settings& s = sdk::Settings::Current();
    s = sdk::Settings{};
    s.ReadEnvironment();
    ServiceSettings& app = ServiceSettings::Current();
    app = ServiceSettings{};
    if (const char* id = std::getenv("NUMBRICK_STORE_ID")) app.storeId = id;
    // Set but empty keeps the default here, while an empty NUMBRICK_STORE_ID replaces the default.
    if (const char* id = std::getenv("NUMBRICK_LEADERBOARD_ID"); id && *id) app.leaderboardId = id;
    if (const char* list = std::getenv("NUMBRICK_HOUSE_ADS")) app.houseAds = ParseHouseAds(list);
    if (o.adFill) s.adFillRate = *o.adFill;
    if (o.adFail) s.adFail = true;
    if (o.adVideoSeconds) s.videoSeconds = *o.adVideoSeconds;
    if (o.videoAdsFail) s.videoAdsFail = true;
    if (o.gamesFail) s.gamesFail = true;
    if (o.playerName) s.playerName = *o.playerName;
    if (o.storeId) app.storeId = *o.storeId;
    app.dataReset = o.resetData;
}

}  // namespace app
