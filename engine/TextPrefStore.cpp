/*
 * Keeps typed preferences in memory and mirrors them to a text storage, one small JSON object per
 * key. The constructor loads the storage into entries_, and the getters answer from there without
 * touching storage again. Setters go through Write, which tries the storage first and then updates
 * memory even if that failed. Keys whose text Decode rejects are remembered in unreadable_, and
 * KeepAside moves such text to a prefixed key before Write or DeleteKey goes on.
 */
#include "engine/TextPrefStore.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/JsonRead.hpp"
#include "engine/Log.hpp"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;
using Kind = PrefStore::Kind;

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string TextPrefStore::Encode(const Entry& e) {
    Json j;
    j["kind"] = PrefStore::KindName(e.kind);
    switch (e.kind) {
        case Kind::Int:
            j["value"] = e.intValue;
            break;
        case Kind::Float:
            // JSON has no NaN or infinity, and the library would write them as null, which Decode
            // rejects for a float; as strings they survive a round trip.
            if (std::isnan(e.floatValue))
                j["value"] = "nan";
            else if (std::isinf(e.floatValue))
                j["value"] = e.floatValue > 0 ? "inf" : "-inf";
            else
                j["value"] = e.floatValue;
            break;
        case Kind::String:
            j["value"] = e.stringValue;
            break;
    }
    // Text that is not valid UTF-8 is written with replacement characters instead of failing.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<PrefStore::Entry> TextPrefStore::Decode(std::string_view key, std::string_view text) {
    const Json j = ParseJson<Json>(text);
    // Exactly these two members are required, so a foreign object with extra fields counts as
    // unreadable. The contains checks must precede j["kind"], because operator[] on a const object
    // needs the key to exist.
    if (!j.is_object() || j.size() != 2 || !j.contains("kind") || !j.contains("value") ||
        !j["kind"].is_string())
        return std::nullopt;
    const auto kind = PrefStore::KindNamed(j["kind"].get<std::string>());
    if (!kind) return std::nullopt;
    const Json& v = j["value"];
    Entry e;
    e.key = std::string(key);
    e.kind = *kind;
    switch (*kind) {
        case Kind::Int:
            // Unsigned is tested first because is_number_integer is also true for unsigned
            // numbers. Values too large for long long are capped: 9223372036854775808 becomes
            // 9223372036854775807. A fraction such as 1.5 is rejected.
            if (v.is_number_unsigned()) {
                const auto u = v.get<unsigned long long>();
                e.intValue = u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                                 ? std::numeric_limits<long long>::max()
                                 : static_cast<long long>(u);
            } else if (v.is_number_integer()) {
                e.intValue = v.get<long long>();
            } else {
                return std::nullopt;
            }
            break;
        case Kind::Float:
            // Whole numbers are accepted too, so a stored 3 reads as 3.0.
            if (v.is_number()) {
                e.floatValue = v.get<double>();
            } else if (v.is_string()) {
                const auto s = v.get<std::string>();
                if (s == "nan")
                    e.floatValue = std::numeric_limits<double>::quiet_NaN();
                else if (s == "inf")
                    e.floatValue = std::numeric_limits<double>::infinity();
                else if (s == "-inf")
                    e.floatValue = -std::numeric_limits<double>::infinity();
                else
                    return std::nullopt;
            } else {
                return std::nullopt;
            }
            break;
        case Kind::String:
            if (!v.is_string()) return std::nullopt;
            e.stringValue = v.get<std::string>();
            break;
    }
    return e;
}

TextPrefStore::TextPrefStore(std::unique_ptr<TextStorage> storage) : storage_(std::move(storage)) {
    for (const std::string& key : storage_->Keys()) {
        // Copies kept aside are loaded neither as preferences nor as unreadable text, which would
        // otherwise be set aside again.
        if (StartsWith(key, kAsidePrefix)) continue;
        const auto text = storage_->Get(key);
        if (!text) continue;
        if (auto e = Decode(key, *text))
            entries_.emplace(key, std::move(*e));
        else
            unreadable_.insert(key);
    }
}

// Returns true when the key's stored text may be replaced or removed: it was never marked
// unreadable, its text has gone, or a copy is now stored. On false the original text and its mark
// remain, so the next write tries again.
bool TextPrefStore::KeepAside(const std::string& key) {
    auto it = unreadable_.find(key);
    if (it == unreadable_.end()) return true;
    const auto text = storage_->Get(key);
    if (!text) {
        unreadable_.erase(it);
        return true;
    }
    std::string aside = kAsidePrefix + key;
    // Looks for the first free name (prefix + key, then the same with #2, #3 and so on), so an
    // earlier copy is not overwritten.
    for (int n = 2; storage_->Get(aside); ++n) aside = kAsidePrefix + key + "#" + std::to_string(n);
    if (!storage_->Set(aside, *text)) {
        Log::Write("prefs: \"" + key +
                   "\" is unreadable and cannot be kept aside (storage full); left as it is");
        return false;
    }
    // The original goes only after the copy is stored; the other order could lose the text when
    // Set fails.
    storage_->Remove(key);
    unreadable_.erase(it);
    Log::Write("prefs: \"" + key + "\" was unreadable; kept aside as \"" + aside + "\"");
    return true;
}

// A key held under another kind counts as absent, so GetInt on a key last set by SetFloat returns
// the default.
const PrefStore::Entry* TextPrefStore::Find(std::string_view key, Kind kind) const {
    auto it = entries_.find(key);
    return it != entries_.end() && it->second.kind == kind ? &it->second : nullptr;
}

// KeepAside comes first in the condition below: if it fails, Set is skipped and the unreadable
// text is not overwritten.
void TextPrefStore::Write(Entry entry) {
    // Said once when writes start failing and once when they work again, not at every write.
    const bool written = KeepAside(entry.key) && storage_->Set(entry.key, Encode(entry));
    if (!written && !failing_)
        Log::Write("prefs: writing \"" + entry.key + "\" failed (storage full or switched off)");
    else if (written && failing_)
        Log::Write("prefs: writing works again");
    failing_ = !written;
    // Kept in memory either way, so this run plays on with what the player did.
    std::string key = entry.key;
    // The key is a separate copy because entry is moved into the map as the value; moving
    // entry.key out instead would leave the stored Entry, which All returns, without its key. An
    // existing entry is replaced even if its kind differs.
    entries_.insert_or_assign(std::move(key), std::move(entry));
}

void TextPrefStore::SetInt(std::string_view key, int value) {
    Entry e;
    e.key = std::string(key);
    e.kind = Kind::Int;
    e.intValue = value;
    Write(std::move(e));
}

void TextPrefStore::SetFloat(std::string_view key, float value) {
    Entry e;
    e.key = std::string(key);
    e.kind = Kind::Float;
    e.floatValue = value;
    Write(std::move(e));
}

void TextPrefStore::SetString(std::string_view key, std::string_view value) {
    Entry e;
    e.key = std::string(key);
    e.kind = Kind::String;
    e.stringValue = std::string(value);
    Write(std::move(e));
}

int TextPrefStore::GetInt(std::string_view key, int def) const {
    const Entry* e = Find(key, Kind::Int);
    if (!e) return def;
    // Stored integers are 64-bit and may exceed int, so they are clamped: 3000000000 reads as
    // 2147483647.
    return static_cast<int>(
        std::clamp<long long>(e->intValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

float TextPrefStore::GetFloat(std::string_view key, float def) const {
    const Entry* e = Find(key, Kind::Float);
    // SetFloat widened the value to double exactly, so narrowing it here gives back the same
    // float.
    return e ? static_cast<float>(e->floatValue) : def;
}

std::string TextPrefStore::GetString(std::string_view key, std::string_view def) const {
    const Entry* e = Find(key, Kind::String);
    return e ? e->stringValue : std::string(def);
}

// The kind is ignored, so this can be true while a getter for another kind still returns its
// default.
bool TextPrefStore::HasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

// A value that could not be read is kept aside rather than deleted.
void TextPrefStore::DeleteKey(std::string_view key) {
    const std::string k(key);
    if (!KeepAside(k)) return;  // unreadable, and nowhere to keep it: left as it is
    auto it = entries_.find(k);
    // A key without an entry leaves the storage untouched here; if its text was unreadable,
    // KeepAside has already moved it.
    if (it == entries_.end()) return;
    storage_->Remove(k);
    entries_.erase(it);
}

// Removes the preferences only: values kept aside, and text under other keys that is no
// preference of ours (another page of the same site may own it), stay.
void TextPrefStore::DeleteAll() {
    for (const auto& [key, entry] : entries_) storage_->Remove(key);
    entries_.clear();
}

// Returns copies, so later writes do not change a list the caller holds.
std::vector<PrefStore::Entry> TextPrefStore::All() const {
    std::vector<Entry> out;
    out.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) out.push_back(entry);
    return out;
}

}  // namespace engine
