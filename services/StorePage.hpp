#pragma once
#include <string>

#include "engine/Platform.hpp"

namespace game {

// Store pages open only through the platform's opener, never as a command.
inline std::string StorePageUrl(const std::string& packageId) { return "market://details?id=" + packageId; }
inline void OpenStorePage(const std::string& packageId) {
    engine::Platform::OpenURL(StorePageUrl(packageId));
}

}  // namespace game
