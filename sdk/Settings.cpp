/*
 * Keeps a non-owning pointer to the active settings; reading them before SetCurrent or after
 * clearing throws instead of dereferencing null.
 */
#include "sdk/Settings.hpp"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/Log.hpp"
namespace sdk {

namespace {
Settings* current = nullptr;
}  // namespace

Settings& Settings::Current() {
    if (!current) throw std::logic_error("no stand-in settings: no game::Runtime is running");
    return *current;
}

void Settings::SetCurrent(Settings* settings) { current = settings; }

}  // namespace sdk
