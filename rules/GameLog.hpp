#pragma once
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::rules {

using Json = nlohmann::ordered_json;

// How deep JSON text nests, counting brackets outside strings; stops once past `limit`, before
// anything is built (copying a deep value recurses once per level). For every reader of a log.
int JsonDepth(std::string_view text, int limit);

// One game as data: the game, its rules' settings, the seed of its own generator, and every
// move since its board was dealt. A log that did not deal its board (a record kept from before
// logs were written) starts from that record's state instead, and says so with `start`.
// Compact, versioned JSON:
//   {"v":1,"game":"path","config":{...},"seed":7,"start":{...},"moves":[[1,2,3,4],...]}
struct GameLog {
    static constexpr int kVersion = 1;
    // A log longer than this is no game of ours (a 10,000-move game is about 150 KB).
    static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;
    static constexpr int kMaxDepth = 16;

    std::string game;
    Json config = Json::object();
    std::uint64_t seed = 0;
    std::optional<Json> start;
    std::vector<Json> moves;

    Json ToJsonValue() const;
    std::string ToJson() const { return Text(); }
    // The log's compact text, the same as ToJsonValue().dump(). A game saves its log after every
    // move, so the moves' text is kept and only the moves added since the last call are written.
    const std::string& Text() const;
    // Nothing, and `why` says what, for text that is not a log of this version: not JSON,
    // too large or too deep, or a member missing or of the wrong type.
    static std::optional<GameLog> FromJson(std::string_view text, std::string* why = nullptr);
    static std::optional<GameLog> FromJsonValue(const Json& j, std::string* why = nullptr);

  private:
    mutable std::string head_;                 // everything before the moves, as last written
    mutable std::string moves_;                // the moves' text, without the brackets
    mutable std::vector<std::size_t> ends_;    // where each written move's text ends in moves_
    mutable std::vector<std::size_t> hashes_;  // each written move's hash, to see it changed
    mutable std::string text_;
};

}  // namespace game::rules
