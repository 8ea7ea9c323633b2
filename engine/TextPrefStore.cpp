#include "engine/TextPrefStore.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/JsonRead.hpp"
#include "engine/Log.hpp"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;
using Kind = PrefStore::Kind;

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

int Hex4(std::string_view s, std::size_t i) {
    if (i + 4 > s.size()) return -1;
    int v = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
        const char c = s[k];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return -1;
        v = v << 4 | d;
    }
    return v;
}

// Length of the valid UTF-8 sequence at s[i], 0 when there is none.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    std::size_t n;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1Fu;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0Fu;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07u;
    else
        return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b & 0x3Fu);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// The text with what a browser's strings hold and JSON cannot (a lone surrogate, written
// escaped by JSON.stringify or as bytes that are no UTF-8) turned into U+FFFD, so one odd
// character costs only itself and not the whole value.
std::string WithoutLoneSurrogates(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        if (static_cast<unsigned char>(in[i]) >= 0x80) {
            const std::size_t n = Utf8Length(in, i);
            out.append(n ? in.substr(i, n) : std::string_view("\xEF\xBF\xBD"));
            i += n ? n : 1;
        } else if (in[i] != '\\' || i + 1 >= in.size()) {
            out += in[i++];
        } else if (in[i + 1] != 'u') {
            out.append(in.substr(i, 2));  // another escape, or an escaped backslash
            i += 2;
        } else {
            const int u = Hex4(in, i + 2);
            const bool high = u >= 0xD800 && u <= 0xDBFF;
            const int next =
                high && i + 7 < in.size() && in[i + 6] == '\\' && in[i + 7] == 'u' ? Hex4(in, i + 8) : -1;
            if (high && next >= 0xDC00 && next <= 0xDFFF) {
                out.append(in.substr(i, 12));
                i += 12;
            } else if (u >= 0xD800 && u <= 0xDFFF) {
                out += "\\ufffd";
                i += 6;
            } else {
                out.append(in.substr(i, 2));  // an ordinary escape (or a broken one the parser refuses)
                i += 2;
            }
        }
    }
    return out;
}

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
    Json j = ParseJson<Json>(text);
    if (j.is_discarded()) j = ParseJson<Json>(WithoutLoneSurrogates(text));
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

bool TextPrefStore::Store(const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return true;
    return KeepAside(key) && storage_->Set(key, Encode(it->second));
}

void TextPrefStore::RetryUnkept() {
    for (auto it = unkept_.begin(); it != unkept_.end();) it = Store(*it) ? unkept_.erase(it) : std::next(it);
}

void TextPrefStore::Write(Entry entry) {
    // Kept in memory either way, so this run plays on with what the player did.
    const std::string key = entry.key;
    entries_.insert_or_assign(key, std::move(entry));
    // A value refused earlier stays unkept though a later write of another key works: each
    // is tried again, and the player is told until all of them are kept.
    const bool wasFailing = !unkept_.empty();
    unkept_.erase(key);
    RetryUnkept();
    if (!Store(key)) unkept_.insert(key);
    // Said once when writes start failing and once when all of them are kept again.
    if (!wasFailing && !unkept_.empty())
        Log::Write("prefs: writing \"" + key + "\" failed (storage full or switched off)");
    else if (wasFailing && unkept_.empty())
        Log::Write("prefs: writing works again");
}

bool TextPrefStore::RetryPending() {
    // Called once a frame: a full storage is asked again about once a second of frames, in
    // case another page of the site freed room.
    if (unkept_.empty()) return false;
    if (--retryCountdown_ > 0) return true;
    retryCountdown_ = 60;
    RetryUnkept();
    if (unkept_.empty()) Log::Write("prefs: writing works again");
    return !unkept_.empty();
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
    if (it == entries_.end()) return;
    storage_->Remove(k);
    entries_.erase(it);
    if (unkept_.erase(k) && unkept_.empty()) Log::Write("prefs: writing works again");
}

// Removes the preferences only: values kept aside, and text under other keys that is no
// preference of ours (another page of the same site may own it), stay.
void TextPrefStore::DeleteAll() {
    for (const auto& [key, entry] : entries_) storage_->Remove(key);
    entries_.clear();
    unkept_.clear();
}

// Returns copies, so later writes do not change a list the caller holds.
std::vector<PrefStore::Entry> TextPrefStore::All() const {
    std::vector<Entry> out;
    out.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) out.push_back(entry);
    return out;
}

}  // namespace engine
