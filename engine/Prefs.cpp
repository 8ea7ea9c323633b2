#include "engine/Prefs.hpp"

#include <stdexcept>

namespace engine {
namespace {
PrefStore* current = nullptr;
}  // namespace

PrefStore& Prefs::Store() {
    if (!current) throw std::logic_error("no preference store: no game::Runtime is running");
    return *current;
}

bool Prefs::HasStore() { return current != nullptr; }

void Prefs::SetCurrent(PrefStore* store) { current = store; }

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
