/*
 * Builds store addresses and hands them to the platform's opener once the identifier has passed a
 * length and character check.
 */
#include "services/StorePage.hpp"

#include <algorithm>

#include "engine/Log.hpp"
#include "engine/Platform.hpp"

namespace game {

bool IsStorePackageId(const std::string& id) {
    // Takes 1 to 255 characters. The id goes into the query unescaped, so "a&b" is refused for its
    // '&'.
    return !id.empty() && id.size() <= 255 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_';
    });
}

std::string StorePageUrl(const std::string& packageId) { return "market://details?id=" + packageId; }

void OpenStorePage(const std::string& packageId) {
    if (!IsStorePackageId(packageId)) {
        engine::Log::Write("store page not opened: '" + packageId + "' is not a package identifier");
        return;
    }
    engine::Platform::OpenURL(StorePageUrl(packageId));
}

}  // namespace game
