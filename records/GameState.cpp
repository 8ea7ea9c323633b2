#include "records/GameState.hpp"

#include <algorithm>

#include "records/RecordJson.hpp"

namespace game {

using record::Json;

namespace {
// Holds the log's place among the members; no member of a record is a text like it.
constexpr const char* kLogMark = "\x01log\x01";
}  // namespace

void GameState::SetScore(int value) {
    score = value;
    if (topScore < value) topScore = value;
    if (StateUpdate.HasListeners()) StateUpdate.Raise();
}

std::string GameState::ToJson() const {
    Json j = Json::object();
    WriteMembers(j);
    std::string text = record::Dump(j);
    // The log goes where its mark stands, as the text it is kept in.
    if (!logText.empty()) {
        const std::string mark = std::string("\"log\":") + Json(kLogMark).dump();
        if (const auto at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), "\"log\":" + logText);
    }
    return text;
}

Json GameState::GetLog() const {
    if (logText.empty()) return Json();
    Json j = Json::parse(logText, nullptr, false);
    return j.is_object() ? j : Json();
}

bool GameState::FromJson(std::string_view text, std::vector<std::string>* problems) {
    auto j = record::ParseObject(text);
    if (!j) return false;
    record::Problems found;
    ReadMembers(*j, found);
    if (problems) *problems = found.Lines();
    return true;
}

void GameState::WriteMembers(Json& j) const {
    j["score"] = score;
    j["topScore"] = topScore;
    j["field"] = field;
    if (random != 0) j["random"] = random;
    if (!logText.empty()) j["log"] = kLogMark;
}

void GameState::ReadMembers(const Json& j, record::Problems& problems) {
    record::ReadInt(j, "score", score, &problems);
    record::ReadInt(j, "topScore", topScore, &problems);
    // The top score is the highest score ever reached: never below 0, never below the score.
    topScore = std::max({topScore, score, 0});
    record::ReadIntArray(j, "field", field, 0, &problems);
    if (const Json* r = record::Member(j, "random")) {
        if (r->is_number_unsigned())
            random = r->get<std::uint64_t>();
        else
            problems.Add("random", "is not a whole number, ignored");
    }
    if (const Json* l = record::Member(j, "log")) {
        if (l->is_object())
            logText = record::Dump(*l);
        else
            problems.Add("log", "is not an object, ignored");
    }
}

void GameState1010::WriteMembers(Json& j) const {
    GameState::WriteMembers(j);
    j["figures"] = figures;
    j["figureRotations"] = figureRotations;
}

void GameState1010::ReadMembers(const Json& j, record::Problems& problems) {
    GameState::ReadMembers(j, problems);
    // An unreadable slot reads as already placed, an unreadable turn as none.
    record::ReadIntArray(j, "figures", figures, -1, &problems);
    record::ReadFloatArray(j, "figureRotations", figureRotations, 0, &problems);
}

void GameState2048Bricks::WriteMembers(Json& j) const {
    GameState::WriteMembers(j);
    Json cell = Json::object();
    cell["x"] = currentBrick.x;
    cell["y"] = currentBrick.y;
    j["currentBrick"] = std::move(cell);
    j["nextBrick"] = nextBrick;
}

void GameState2048Bricks::ReadMembers(const Json& j, record::Problems& problems) {
    GameState::ReadMembers(j, problems);
    // The cell is read like a record of its own: each of x and y that is usable replaces
    // its default.
    if (const Json* cell = record::Member(j, "currentBrick"); cell && cell->is_object()) {
        record::ReadInt(*cell, "x", currentBrick.x, &problems);
        record::ReadInt(*cell, "y", currentBrick.y, &problems);
    } else if (cell) {
        problems.Add("currentBrick", "is not an object, ignored");
    }
    record::ReadInt(j, "nextBrick", nextBrick, &problems);
}

}  // namespace game
