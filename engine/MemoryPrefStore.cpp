/*
 * Preferences live in one ordered map from key to typed entry. The setters go through Slot, which
 * resets the entry before the value is stored, and the typed getters through Find, which treats an
 * entry of another kind as absent. HasKey, DeleteKey and All ignore the kind.
 */
#include "engine/MemoryPrefStore.hpp"

namespace engine {

const PrefStore::Entry* MemoryPrefStore::Find(std::string_view key, Kind kind) const {
    auto it = entries_.find(key);
    // After SetInt on a key, GetFloat on it returns the caller's default, though HasKey is true.
    return it != entries_.end() && it->second.kind == kind ? &it->second : nullptr;
}

// A key holds one kind at a time: writing another kind replaces the old value whole.
PrefStore::Entry& MemoryPrefStore::Slot(std::string_view key, Kind kind) {
    auto it = entries_.find(key);
    // The key text is copied into a string only when the key is new; lookups compare the view
    // directly.
    if (it == entries_.end()) it = entries_.emplace(std::string(key), Entry{}).first;
    Entry& e = it->second;
    // Without this reset an old string would linger beside a new number; it wipes the key too,
    // hence the next line.
    e = Entry{};
    e.key = it->first;
    e.kind = kind;
    return e;
}

void MemoryPrefStore::SetInt(std::string_view key, int value) { Slot(key, Kind::Int).intValue = value; }

void MemoryPrefStore::SetFloat(std::string_view key, float value) {
    Slot(key, Kind::Float).floatValue = value;
}

void MemoryPrefStore::SetString(std::string_view key, std::string_view value) {
    Slot(key, Kind::String).stringValue = value;
}

int MemoryPrefStore::GetInt(std::string_view key, int def) const {
    const Entry* e = Find(key, Kind::Int);
    return e ? static_cast<int>(e->intValue) : def;
}

float MemoryPrefStore::GetFloat(std::string_view key, float def) const {
    const Entry* e = Find(key, Kind::Float);
    return e ? static_cast<float>(e->floatValue) : def;
}

std::string MemoryPrefStore::GetString(std::string_view key, std::string_view def) const {
    const Entry* e = Find(key, Kind::String);
    return e ? e->stringValue : std::string(def);
}

bool MemoryPrefStore::HasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

void MemoryPrefStore::DeleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it != entries_.end()) entries_.erase(it);
}

void MemoryPrefStore::DeleteAll() { entries_.clear(); }

// Returns copies in key order, so the caller may change the store while walking them.
std::vector<PrefStore::Entry> MemoryPrefStore::All() const {
    std::vector<Entry> out;
    out.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) out.push_back(entry);
    return out;
}

}  // namespace engine
