/*
 * Forwards preference calls to one borrowed store and warns when a typed read falls back to its
 * default because of the stored value. The numeric getters probe the store again to tell a real
 * value from a fallback, and SetCurrent swaps the store together with the record of keys already
 * warned about.
 */
#include "engine/Prefs.hpp"

#include <set>
#include <stdexcept>
#include <string>

#include "engine/Log.hpp"

namespace engine {
namespace {
PrefStore* current = nullptr;
// Keys already told as holding another kind, for the current store.
std::set<std::string, std::less<>> told;

void TellMistyped(std::string_view key, const char* kind, const std::string& def) {
    if (told.contains(key)) return;
    told.emplace(key);
    Log::Warning("prefs: \"" + std::string(key) + "\" holds no " + kind + " value; read as " + def);
}
}  // namespace

// The stored value is unreadable when a second default shows through as well.
int Prefs::GetInt(std::string_view key, int def) {
    PrefStore& s = Store();
    const int v = s.GetInt(key, def);
    // With def 0, a stored 0 reads 0 under both defaults and stays quiet; a stored string reads 0,
    // then 1, so it is reported. HasKey rules out absent keys, which also echo both defaults.
    if (v == def && s.GetInt(key, def == 0 ? 1 : 0) != def && s.HasKey(key))
        TellMistyped(key, "int", std::to_string(def));
    return v;
}

float Prefs::GetFloat(std::string_view key, float def) {
    PrefStore& s = Store();
    const float v = s.GetFloat(key, def);
    if (v == def && s.GetFloat(key, def == 0 ? 1.f : 0.f) != def && s.HasKey(key))
        TellMistyped(key, "float", std::to_string(def));
    return v;
}

PrefStore& Prefs::Store() {
    if (!current) throw std::logic_error("no preference store: no game::Runtime is running");
    return *current;
}

bool Prefs::HasStore() { return current != nullptr; }

void Prefs::SetCurrent(PrefStore* store) {
    // The pointer is not owned, so the store must outlive its time as current.
    current = store;
    told.clear();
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

std::string Prefs::KeepTextAside(const std::string& base, const std::string& text) {
    std::string aside = base;
    // If "k" and "k.2" hold other texts, the loop stops at "k.3" when that is free or already
    // holds this text.
    for (int n = 2; HasKey(aside) && GetString(aside) != text; ++n) aside = base + "." + std::to_string(n);
    if (!HasKey(aside)) SetString(aside, text);
    return aside;
}

}  // namespace engine
