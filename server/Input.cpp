#include "server/Input.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "rules/GameLog.hpp"

namespace server {
namespace {

template <typename T>
std::optional<T> Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}

// The code points of `text`, or nothing when it is not valid UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t cp, least;
        if (b < 0x80) {
            extra = 0, cp = b, least = 0;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// Characters that have no place in a name on someone else's screen: C0 and C1 controls,
// DEL, the line and paragraph separators, and the invisible format characters that
// reorder or hide text (bidirectional overrides, zero-width marks, the byte-order mark).
bool Unprintable(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x00AD || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB);
}

}  // namespace

std::optional<Json> ParseJson(std::string_view text, const JsonLimits& limits, std::string* why) {
    if (text.size() > limits.maxBytes)
        return Refuse<Json>(why, "the body is larger than " + std::to_string(limits.maxBytes) + " bytes");
    if (game::rules::JsonDepth(text, limits.maxDepth) > limits.maxDepth)
        return Refuse<Json>(why, "the body nests deeper than " + std::to_string(limits.maxDepth) + " levels");
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return Refuse<Json>(why, "the body is not JSON");
    return j;
}

std::optional<std::string> CheckName(std::string_view name, std::string* why) {
    auto points = DecodeUtf8(name);
    if (!points) return Refuse<std::string>(why, "the name is not valid UTF-8");
    if (std::any_of(points->begin(), points->end(), Unprintable))
        return Refuse<std::string>(why, "the name holds control or invisible characters");
    const auto first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return Refuse<std::string>(why, "the name is empty");
    const auto last = name.find_last_not_of(' ');
    std::string_view trimmed = name.substr(first, last - first + 1);
    const std::size_t chars = points->size() - first - (name.size() - 1 - last);
    if (chars > kMaxNameChars)
        return Refuse<std::string>(
            why, "the name is longer than " + std::to_string(kMaxNameChars) + " characters");
    return std::string(trimmed);
}

}  // namespace server
