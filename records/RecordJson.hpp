#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/JsonRead.hpp"

// Lenient reading of the saved records: read what can be read. A member replaces its field
// only when it is present and of the right JSON type; otherwise the field keeps its default.
// A bad element costs only itself: dropped from a list, read as empty in a positional array
// (a board), so the rest still loads. What could not be read is noted in `Problems`, one
// line per member, for the caller to log.
namespace game::record {

using Json = nlohmann::ordered_json;

// Ids (items, games, themes) longer than this are not ids of ours.
inline constexpr std::size_t kMaxIdLength = 256;

// Members that could not be read whole, each with a short reason.
class Problems {
  public:
    void Add(std::string_view member, std::string_view why) {
        lines_.push_back("\"" + std::string(member) + "\" " + std::string(why));
    }
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

namespace detail {

inline void AppendReplacement(std::string& out) { out += "\xEF\xBF\xBD"; }

// Length of the valid UTF-8 sequence at `s[i]`, 0 when it is not one.
inline std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

inline int Hex4(std::string_view s, std::size_t i) {
    if (i + 4 > s.size()) return -1;
    int v = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
        const char c = s[k];
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= c - '0';
        else if (c >= 'a' && c <= 'f')
            v |= c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v |= c - 'A' + 10;
        else
            return -1;
    }
    return v;
}

}  // namespace detail

// The stored text made parseable where only single bytes are wrong: bytes that are not UTF-8
// and lone surrogate escapes become U+FFFD, control bytes inside strings are escaped, and
// control bytes between tokens (a NUL a tool appended) are dropped.
inline std::string Repair(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    bool inString = false;
    for (std::size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c >= 0x80) {
            const std::size_t n = detail::Utf8Length(in, i);
            if (n == 0) {
                detail::AppendReplacement(out);
                ++i;
            } else {
                out.append(in.substr(i, n));
                i += n;
            }
            continue;
        }
        if (!inString) {
            if (c == '"') inString = true;
            if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c == '"') {
            inString = false;
            out += '"';
            ++i;
        } else if (c < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            ++i;
        } else if (c != '\\') {
            out += static_cast<char>(c);
            ++i;
        } else if (i + 1 < in.size() &&
                   std::string_view("\"\\/bfnrt").find(in[i + 1]) != std::string_view::npos) {
            out.append(in.substr(i, 2));
            i += 2;
        } else if (i + 1 < in.size() && in[i + 1] == 'u') {
            const int u = detail::Hex4(in, i + 2);
            if (u >= 0xD800 && u <= 0xDBFF && i + 12 <= in.size() && in[i + 6] == '\\' && in[i + 7] == 'u') {
                const int low = detail::Hex4(in, i + 8);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    out.append(in.substr(i, 12));
                    i += 12;
                    continue;
                }
            }
            if (u < 0 || (u >= 0xD800 && u <= 0xDFFF)) {
                out += "\\ufffd";
                i += u < 0 ? 2 : 6;
            } else {
                out.append(in.substr(i, 6));
                i += 6;
            }
        } else {
            out += "\\ufffd";  // an escape JSON does not have
            ++i;
        }
    }
    return out;
}

// The text as a JSON object, or none when even the repaired text is not JSON or not an
// object. Never throws.
inline std::optional<Json> ParseObject(std::string_view text) {
    const std::string repaired = Repair(text);
    Json j = engine::ParseJson<Json>(repaired);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// Compact text, members in insertion order. Bytes that are not UTF-8 are replaced rather
// than thrown on, so writing a record never fails.
inline std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

inline const Json* Member(const Json& obj, std::string_view name) {
    auto it = obj.find(name);
    return it == obj.end() ? nullptr : &*it;
}

// Integers that fit 32 bits; a float with no fraction (100.0) counts as the integer.
inline std::optional<std::int32_t> AsInt(const Json& v) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(hi)) return static_cast<std::int32_t>(u);
        return std::nullopt;
    }
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i >= lo && i <= hi) return static_cast<std::int32_t>(i);
        return std::nullopt;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d == std::floor(d) && d >= lo && d <= hi) return static_cast<std::int32_t>(d);
    }
    return std::nullopt;
}

// Any number that fits a float.
inline std::optional<float> AsFloat(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    auto d = v.get<double>();
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(d);
}

// A string of at most kMaxIdLength bytes.
inline std::optional<std::string> AsId(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    const auto& s = v.get_ref<const std::string&>();
    if (s.size() > kMaxIdLength) return std::nullopt;
    return s;
}

// A whole number past 32 bits, held at the nearest end (coins of 1e18 are the most coins,
// not none); nothing for anything else.
inline std::optional<std::int32_t> AsCappedInt(const Json& v) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    if (v.is_number_unsigned()) return hi;
    if (v.is_number_integer()) return v.get<std::int64_t>() < 0 ? lo : hi;
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d)) return d < 0 ? lo : hi;
    }
    return std::nullopt;
}

// A count or a score: an integer, held at the ends of 32 bits when past them (the stored text
// is then kept aside, as for any member not read as it was).
inline void ReadInt(const Json& obj, std::string_view name, std::int32_t& field,
                    Problems* problems = nullptr) {
    const Json* m = Member(obj, name);
    if (!m) return;
    if (auto v = AsInt(*m)) {
        field = *v;
    } else if (auto capped = AsCappedInt(*m)) {
        field = *capped;
        if (problems) problems->Add(name, "is past the 32-bit range, capped to " + std::to_string(field));
    } else if (problems) {
        problems->Add(name, "is not a 32-bit integer, kept " + std::to_string(field));
    }
}

// An id: a string of at most kMaxIdLength bytes.
template <class Field>
void ReadId(const Json& obj, std::string_view name, Field& field, Problems* problems = nullptr) {
    const Json* m = Member(obj, name);
    if (!m) return;
    if (auto v = AsId(*m))
        field = std::move(*v);
    else if (problems)
        problems->Add(name,
                      m->is_string() ? "is longer than 256 bytes, ignored" : "is not a string, ignored");
}

// Plain text of any length.
inline void ReadString(const Json& obj, std::string_view name, std::string& field) {
    if (const Json* m = Member(obj, name); m && m->is_string()) field = m->get<std::string>();
}

inline void ReadString(const Json& obj, std::string_view name, std::optional<std::string>& field) {
    if (const Json* m = Member(obj, name); m && m->is_string()) field = m->get<std::string>();
}

// The member when it is an array; one of another kind is told to `problems` and ignored.
inline const Json* ArrayMember(const Json& obj, std::string_view name, Problems* problems) {
    const Json* m = Member(obj, name);
    if (m && !m->is_array()) {
        if (problems) problems->Add(name, "is not an array, ignored");
        return nullptr;
    }
    return m;
}

// A list: the elements `as` accepts, in order; the others are dropped.
template <class T, class As>
void ReadList(const Json& obj, std::string_view name, std::vector<T>& field, As as,
              Problems* problems = nullptr) {
    const Json* m = ArrayMember(obj, name, problems);
    if (!m) return;
    std::vector<T> out;
    out.reserve(m->size());
    std::size_t dropped = 0;
    for (const Json& e : *m) {
        if (std::optional<T> v = as(e))
            out.push_back(std::move(*v));
        else
            ++dropped;
    }
    if (dropped && problems)
        problems->Add(name, "had " + std::to_string(dropped) + " unreadable elements, dropped");
    field = std::move(out);
}

// A positional array (a board, a tray): an element `as` rejects reads as `empty`, so the
// length, and every other element's place, is kept.
template <class T, class As>
void ReadPositional(const Json& obj, std::string_view name, std::vector<T>& field, As as, T empty,
                    Problems* problems = nullptr) {
    const Json* m = ArrayMember(obj, name, problems);
    if (!m) return;
    std::vector<T> out;
    out.reserve(m->size());
    std::size_t bad = 0;
    for (const Json& e : *m) {
        std::optional<T> v = as(e);
        if (!v) ++bad;
        out.push_back(v ? *v : empty);
    }
    if (bad && problems)
        problems->Add(name, "had " + std::to_string(bad) + " unreadable elements, read as empty");
    field = std::move(out);
}

inline void ReadIntArray(const Json& obj, std::string_view name, std::vector<std::int32_t>& field,
                         std::int32_t empty = 0, Problems* problems = nullptr) {
    ReadPositional(obj, name, field, AsInt, empty, problems);
}

inline void ReadFloatArray(const Json& obj, std::string_view name, std::vector<float>& field, float empty = 0,
                           Problems* problems = nullptr) {
    ReadPositional(obj, name, field, AsFloat, empty, problems);
}

// The older names: a list, and a list of strings of any length.
template <class T, class As>
void ReadArray(const Json& obj, std::string_view name, std::vector<T>& field, As as,
               Problems* problems = nullptr) {
    ReadList(obj, name, field, as, problems);
}

inline void ReadStringArray(const Json& obj, std::string_view name, std::vector<std::string>& field,
                            Problems* problems = nullptr) {
    ReadList(
        obj, name, field,
        [](const Json& e) -> std::optional<std::string> {
            if (!e.is_string()) return std::nullopt;
            return e.get<std::string>();
        },
        problems);
}

// A list of ids; elements that are not ids are dropped.
inline void ReadIdList(const Json& obj, std::string_view name, std::vector<std::string>& field,
                       Problems* problems = nullptr) {
    ReadList(obj, name, field, AsId, problems);
}

}  // namespace game::record
