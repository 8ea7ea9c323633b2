#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace server {

using Json = nlohmann::ordered_json;

// Every request body is read through this: text past `maxBytes` or nested deeper than
// `maxDepth` is refused before a value is built, so no body can make the parser recurse
// or allocate without bound.
struct JsonLimits {
    std::size_t maxBytes = std::size_t{1} << 20;
    int maxDepth = 24;
};

// Nothing, and `why` says what, for text that is not one JSON value within the limits.
std::optional<Json> ParseJson(std::string_view text, const JsonLimits& limits, std::string* why);

// A display name's rules: valid UTF-8, 1 to kMaxNameChars characters after trimming the
// spaces around it, no control, format or separator characters (they hide or reorder text
// on other players' screens). The trimmed name, or nothing and `why`.
constexpr std::size_t kMaxNameChars = 24;
std::optional<std::string> CheckName(std::string_view name, std::string* why);

}  // namespace server
