#include "app/Settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "engine/desktop/DataDir.hpp"
#include "services/StorePage.hpp"

namespace app {
namespace {

// A variable's value, or null when it is not set.
const char* Variable(const char* name) { return std::getenv(name); }

// A variable's value, or null when it is not set or empty.
const char* Env(const char* name) {
    const char* v = Variable(name);
    return v && *v ? v : nullptr;
}

// Unset or empty gives `def`. Only the exact words 0, false, no and off mean false, so "OFF" or
// "2" gives true.
bool Flag(const char* name, bool def) {
    const char* v = Env(name);
    if (!v) return def;
    const std::string s(v);
    return !(s == "0" || s == "false" || s == "no" || s == "off");
}

// Writes `out` only when it returns true, so a caller's default survives a missing or rejected
// value. A missing one adds no note.
bool Number(const char* name, double lo, double hi, double& out, std::vector<std::string>& notes) {
    const char* v = Env(name);
    if (!v) return false;
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    // `end == v` means no number was read, and a character left at `end` means text after it:
    // "0.5x" stops at the x. NaN needs the `isfinite` test because it compares false with both
    // bounds.
    if (end == v || *end != '\0' || !std::isfinite(d) || d < lo || d > hi) {
        notes.push_back(std::string(name) + ": ignored '" + v + "', not a number from " + std::to_string(lo) +
                        " to " + std::to_string(hi));
        return false;
    }
    out = d;
    return true;
}

sdk::Settings StandIns(std::vector<std::string>& notes) {
    sdk::Settings s;
    double d = 0;
    if (Number("NUMBRICK_AD_FILL", 0, 1, d, notes)) s.adFillRate = d;
    if (Number("NUMBRICK_AD_VIDEO_SECONDS", 0, 3600, d, notes)) s.videoSeconds = static_cast<float>(d);
    s.adFail = Flag("NUMBRICK_AD_FAIL", s.adFail);
    s.videoAdsFail = Flag("NUMBRICK_VIDEO_ADS_FAIL", s.videoAdsFail);
    s.gamesFail = Flag("NUMBRICK_GAMES_FAIL", s.gamesFail);
    if (const char* name = Env("NUMBRICK_PLAYER_NAME")) s.playerName = name;
    return s;
}

// "id:Title,id:Title"; entries without a valid store identifier are left out.
std::vector<std::pair<std::string, std::string>> ParseHouseAds(const std::string& list,
                                                               std::vector<std::string>& notes) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    // The `<=` lets an empty list, or the empty piece after a trailing comma, go through once as
    // an empty entry, which is never noted.
    while (start <= list.size()) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string entry = list.substr(start, end - start);
        // The first colon splits, so "id:A:B" has the title "A:B". Without a colon, npos makes
        // `substr` take the whole entry and the identifier serves as the title too.
        const size_t colon = entry.find(':');
        const std::string id = entry.substr(0, colon);
        if (game::IsStorePackageId(id))
            out.emplace_back(id, colon == std::string::npos ? id : entry.substr(colon + 1));
        else if (!entry.empty())
            notes.push_back("NUMBRICK_HOUSE_ADS: left out '" + entry + "', not a store identifier");
        start = end + 1;
    }
    return out;
}

scene::ServiceSettings Services(std::vector<std::string>& notes) {
    scene::ServiceSettings s;
    // An empty store identifier is one too: the store page is then not set.
    if (const char* id = Variable("NUMBRICK_STORE_ID")) s.storeId = id;
    if (const char* id = Env("NUMBRICK_LEADERBOARD_ID")) s.leaderboardId = id;
    if (const char* list = Variable("NUMBRICK_HOUSE_ADS")) s.houseAds = ParseHouseAds(list, notes);
    return s;
}

}  // namespace

namespace {

// A font file starts with its format's tag: TrueType outlines, CFF outlines, a collection.
bool LooksLikeAFont(std::istream& in) {
    char tag[4] = {};
    if (!in.read(tag, 4)) return false;
    const std::string_view t(tag, 4);
    return t == std::string_view("\0\1\0\0", 4) || t == "true" || t == "OTTO" || t == "ttcf";
}

}  // namespace

std::string NamedFontProblem(const engine::FontPaths& fonts) {
    const engine::FontPaths defaults;
    for (const std::string* path : {&fonts.regular, &fonts.bold}) {
        if (*path == defaults.regular || *path == defaults.bold) continue;
        std::error_code ec;
        const auto status = std::filesystem::status(*path, ec);
        std::string why;
        if (!std::filesystem::exists(status))
            why = "no such file";
        else if (std::filesystem::is_directory(status))
            why = "it is a folder";
        else if (!std::filesystem::is_regular_file(status))
            why = "it is not a regular file";
        else if (std::ifstream in(*path, std::ios::binary); !in)
            why = "it cannot be read";
        else if (!LooksLikeAFont(in))
            why = "it is not a TrueType or OpenType font";
        if (!why.empty()) return "cannot use the font " + *path + ": " + why + " (name a TrueType font file)";
    }
    return {};
}

Settings ReadSettings(const Options& o) {
    Settings s;
    s.options = o;

    s.dataDirChosen = o.dataDir.has_value();
    if (o.dataDir) {
        s.dataDir = *o.dataDir;
    } else {
        // An unset variable comes back null and is passed on as empty text, so unset and empty
        // look the same to `Default`.
        const char* xdg = Variable("XDG_DATA_HOME");
        const char* home = Variable("HOME");
        s.dataDir = engine::DataDir::Default(xdg ? xdg : "", home ? home : "");
    }

    if (const char* v = Env(engine::FontPaths::kRegularSetting)) s.fonts.regular = v;
    if (const char* v = Env(engine::FontPaths::kBoldSetting)) s.fonts.bold = v;
    // Comes after both variables so that one option replaces both faces.
    if (o.font) s.fonts.regular = s.fonts.bold = *o.font;

    std::string renderer = o.renderer.value_or("");
    // An empty renderer option counts as not given and falls back to the variable.
    if (renderer.empty())
        if (const char* v = Variable(kRendererSetting)) renderer = v;
    // Only the exact text "gpu" picks the GPU; anything else, "GPU" included, draws in software.
    s.renderer = renderer == "gpu" ? engine::SdlWindow::Options::Renderer::Gpu
                                   : engine::SdlWindow::Options::Renderer::Software;

    s.standIns = StandIns(s.notes);
    s.services = Services(s.notes);
    if (o.adFill) s.standIns.adFillRate = *o.adFill;
    // The failure options can only switch a failure on: without this one, NUMBRICK_AD_FAIL=1 still
    // holds.
    if (o.adFail) s.standIns.adFail = true;
    if (o.adVideoSeconds) s.standIns.videoSeconds = *o.adVideoSeconds;
    if (o.videoAdsFail) s.standIns.videoAdsFail = true;
    if (o.gamesFail) s.standIns.gamesFail = true;
    if (o.playerName) s.standIns.playerName = *o.playerName;
    if (o.storeId) s.services.storeId = *o.storeId;
    // No variable sets this, so it is copied without a test.
    s.services.dataReset = o.resetData;
    return s;
}

}  // namespace app
