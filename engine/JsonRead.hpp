#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

// Every JSON text the program reads goes through here. Nesting past kMaxJsonDepth (no record
// of ours comes near it) or text past the size limit is refused before anything is built:
// copying, dumping or freeing a very deep value recurses once per level and can blow the stack.
inline constexpr int kMaxJsonDepth = 64;
inline constexpr std::size_t kMaxJsonBytes = std::size_t{1} << 20;

// How deep `text` nests, counting brackets outside strings; stops counting past `limit`.
inline int JsonDepth(std::string_view text, int limit = kMaxJsonDepth) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// The parsed value, or a discarded one when the text is not JSON, too deep or too large;
// `why` (when given) then says which. Never throws.
template <class Json = nlohmann::ordered_json>
Json ParseJson(std::string_view text, std::string* why = nullptr, std::size_t maxBytes = kMaxJsonBytes) {
    const auto refuse = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return Json(Json::value_t::discarded);
    };
    if (text.size() > maxBytes) return refuse("longer than " + std::to_string(maxBytes) + " bytes");
    if (JsonDepth(text) > kMaxJsonDepth)
        return refuse("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return refuse("not JSON");
    return j;
}

}  // namespace engine
