#include "sdk/Settings.hpp"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/Log.hpp"

namespace sdk {
namespace {

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

bool Flag(const char* name, bool def) {
    const char* v = Env(name);
    if (!v) return def;
    const std::string s(v);
    return !(s == "0" || s == "false" || s == "no" || s == "off");
}

bool Number(const char* name, double lo, double hi, double& out) {
    const char* v = Env(name);
    if (!v) return false;
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    if (end == v || *end != '\0' || !std::isfinite(d) || d < lo || d > hi) {
        engine::Log::Write(std::string(name) + ": ignored '" + v + "', not a number from " +
                           std::to_string(lo) + " to " + std::to_string(hi));
        return false;
    }
    out = d;
    return true;
}

}  // namespace

namespace {
Settings* current = nullptr;
}  // namespace

Settings& Settings::Current() {
    if (!current) throw std::logic_error("no stand-in settings: no game::Runtime is running");
    return *current;
}

void Settings::SetCurrent(Settings* settings) { current = settings; }

void Settings::ReadEnvironment() {
    double d = 0;
    if (Number("NUMBRICK_AD_FILL", 0, 1, d)) adFillRate = d;
    if (Number("NUMBRICK_AD_VIDEO_SECONDS", 0, 3600, d)) videoSeconds = static_cast<float>(d);
    adFail = Flag("NUMBRICK_AD_FAIL", adFail);
    videoAdsFail = Flag("NUMBRICK_VIDEO_ADS_FAIL", videoAdsFail);
    gamesFail = Flag("NUMBRICK_GAMES_FAIL", gamesFail);
    if (const char* name = Env("NUMBRICK_PLAYER_NAME")) playerName = name;
}

}  // namespace sdk
