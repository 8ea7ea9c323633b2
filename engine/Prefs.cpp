#include "engine/Prefs.hpp"

#include "engine/MemoryPrefStore.hpp"

namespace engine {
namespace {
std::unique_ptr<PrefStore>& Installed() {
    static std::unique_ptr<PrefStore> store = std::make_unique<MemoryPrefStore>();
    return store;
}
}  // namespace

PrefStore& Prefs::Store() { return *Installed(); }

// There is always a store: installing nothing puts an empty memory store in place.
void Prefs::Install(std::unique_ptr<PrefStore> store) {
    Installed() = store ? std::move(store) : std::make_unique<MemoryPrefStore>();
}

}  // namespace engine
