#pragma once
#include <string>

namespace game {

// Store pages open only through the platform's opener. A package identifier is letters,
// digits, '.' and '_'; anything else could change the address and is refused.
bool IsStorePackageId(const std::string& packageId);
std::string StorePageUrl(const std::string& packageId);
// Opens the page; an identifier that is not one is logged and nothing opens.
void OpenStorePage(const std::string& packageId);

}  // namespace game
