#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Lenient reading of the saved records: a member replaces its field only when it is present
// and of the right JSON type; otherwise the field keeps its default. An array with one
// element of the wrong type keeps the default for the whole member.
namespace game::record {

using Json = nlohmann::ordered_json;

// The text as a JSON object, or none when it is not JSON or not an object. Never throws.
inline std::optional<Json> ParseObject(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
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

// Integers only: 3.0 or 3.5 is not an int, nor is a number outside 32 bits.
inline std::optional<std::int32_t> AsInt(const Json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return static_cast<std::int32_t>(u);
        return std::nullopt;
    }
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(i);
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

inline void ReadInt(const Json& obj, std::string_view name, std::int32_t& field) {
    if (const Json* m = Member(obj, name))
        if (auto v = AsInt(*m)) field = *v;
}

inline void ReadString(const Json& obj, std::string_view name, std::string& field) {
    if (const Json* m = Member(obj, name); m && m->is_string()) field = m->get<std::string>();
}

inline void ReadString(const Json& obj, std::string_view name, std::optional<std::string>& field) {
    if (const Json* m = Member(obj, name); m && m->is_string()) field = m->get<std::string>();
}

// Reads an array member whose every element `as` accepts.
template <class T, class As>
void ReadArray(const Json& obj, std::string_view name, std::vector<T>& field, As as) {
    const Json* m = Member(obj, name);
    if (!m || !m->is_array()) return;
    std::vector<T> out;
    out.reserve(m->size());
    for (const Json& e : *m) {
        std::optional<T> v = as(e);
        if (!v) return;
        out.push_back(std::move(*v));
    }
    field = std::move(out);
}

inline void ReadIntArray(const Json& obj, std::string_view name, std::vector<std::int32_t>& field) {
    ReadArray(obj, name, field, AsInt);
}

inline void ReadFloatArray(const Json& obj, std::string_view name, std::vector<float>& field) {
    ReadArray(obj, name, field, AsFloat);
}

inline void ReadStringArray(const Json& obj, std::string_view name, std::vector<std::string>& field) {
    ReadArray(obj, name, field, [](const Json& e) -> std::optional<std::string> {
        if (!e.is_string()) return std::nullopt;
        return e.get<std::string>();
    });
}

}  // namespace game::record
