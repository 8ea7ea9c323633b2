#include "rules/GameLog.hpp"

#include <algorithm>
#include <functional>

namespace game::rules {
namespace {

std::optional<GameLog> Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}

}  // namespace

int JsonDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size() && deepest <= limit; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

Json GameLog::ToJsonValue() const {
    Json j = Json::object();
    j["v"] = kVersion;
    j["game"] = game;
    j["config"] = config;
    j["seed"] = seed;
    if (start) j["start"] = *start;
    j["moves"] = moves;
    return j;
}

const std::string& GameLog::Text() const {
    Json head = Json::object();
    head["v"] = kVersion;
    head["game"] = game;
    head["config"] = config;
    head["seed"] = seed;
    if (start) head["start"] = *start;
    std::string headText = head.dump();
    headText.pop_back();  // the closing brace: the moves follow
    // A changed head (a new game) writes everything anew; a changed or removed move, the moves
    // from there on. Hashing a move costs far less than writing it.
    std::size_t keep = 0;
    if (headText == head_) {
        const std::size_t n = std::min(moves.size(), hashes_.size());
        while (keep < n && hashes_[keep] == std::hash<Json>{}(moves[keep])) ++keep;
    } else {
        head_ = std::move(headText);
    }
    moves_.resize(keep == 0 ? 0 : ends_[keep - 1]);
    ends_.resize(keep);
    hashes_.resize(keep);
    for (std::size_t i = keep; i < moves.size(); ++i) {
        if (i > 0) moves_ += ',';
        moves_ += moves[i].dump();
        ends_.push_back(moves_.size());
        hashes_.push_back(std::hash<Json>{}(moves[i]));
    }
    text_.clear();
    text_.reserve(head_.size() + moves_.size() + 12);
    text_ += head_;
    text_ += ",\"moves\":[";
    text_ += moves_;
    text_ += "]}";
    return text_;
}

std::optional<GameLog> GameLog::FromJson(std::string_view text, std::string* why) {
    if (text.size() > kMaxBytes)
        return Refuse(why, "the log is larger than " + std::to_string(kMaxBytes) + " bytes");
    if (JsonDepth(text, kMaxDepth) > kMaxDepth)
        return Refuse(why, "the log nests deeper than " + std::to_string(kMaxDepth));
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return Refuse(why, "the log is not JSON");
    return FromJsonValue(j, why);
}

std::optional<GameLog> GameLog::FromJsonValue(const Json& j, std::string* why) {
    if (!j.is_object()) return Refuse(why, "the log is not a JSON object");
    const auto member = [&](const char* name) -> const Json* {
        auto it = j.find(name);
        return it == j.end() ? nullptr : &*it;
    };
    const Json* v = member("v");
    if (!v || !v->is_number_integer() || v->get<std::int64_t>() != kVersion)
        return Refuse(why, "the log is not of version " + std::to_string(kVersion));
    GameLog log;
    const Json* game = member("game");
    if (!game || !game->is_string()) return Refuse(why, "\"game\" is missing or not a string");
    log.game = game->get<std::string>();
    if (const Json* config = member("config")) {
        if (!config->is_object()) return Refuse(why, "\"config\" is not an object");
        log.config = *config;
    }
    const Json* seed = member("seed");
    if (!seed || !seed->is_number_unsigned()) return Refuse(why, "\"seed\" is missing or not a whole number");
    log.seed = seed->get<std::uint64_t>();
    if (const Json* start = member("start")) {
        if (!start->is_object()) return Refuse(why, "\"start\" is not an object");
        log.start = *start;
    }
    const Json* moves = member("moves");
    if (!moves || !moves->is_array()) return Refuse(why, "\"moves\" is missing or not an array");
    log.moves.assign(moves->begin(), moves->end());
    return log;
}

}  // namespace game::rules
