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

const char* PrefStore::KindName(Kind kind) {
    switch (kind) {
        case Kind::Int:
            return "int";
        case Kind::Float:
            return "float";
        case Kind::String:
            return "string";
    }
    return "string";
}

std::optional<PrefStore::Kind> PrefStore::KindNamed(std::string_view name) {
    if (name == "int") return Kind::Int;
    if (name == "float") return Kind::Float;
    if (name == "string") return Kind::String;
    return std::nullopt;
}

}  // namespace engine
