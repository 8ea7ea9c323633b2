/*
 * Turns a game's record into compact JSON text and back, and keeps the top score in step with the
 * score. ToJson and FromJson are the fixed outer steps; the WriteMembers and ReadMembers they call
 * are extended per game, and each extension runs the base version first, so the shared members
 * lead the text. A member that is absent or unusable leaves its field as it was.
 */
#include "core/GameState.hpp"

#include "core/RecordJson.hpp"

namespace game {

using record::Json;

void GameState::SetScore(int value) {
    score = value;
    // The top score only rises: from 50, a score of 30 leaves it and 70 makes it 70.
    if (topScore < value) topScore = value;
    if (StateUpdate.HasListeners()) StateUpdate.Raise();
}

std::string GameState::ToJson() const {
    Json j = Json::object();
    WriteMembers(j);
    return record::Dump(j);
}

bool GameState::FromJson(std::string_view text) {
    auto j = record::ParseObject(text);
    if (!j) return false;
    ReadMembers(*j);
    return true;
}

void GameState::WriteMembers(Json& j) const {
    j["score"] = score;
    j["topScore"] = topScore;
    j["field"] = field;
}

void GameState::ReadMembers(const Json& j) {
    record::ReadInt(j, "score", score);
    record::ReadInt(j, "topScore", topScore);
    record::ReadIntArray(j, "field", field);
}

void GameState1010::WriteMembers(Json& j) const {
    GameState::WriteMembers(j);
    j["figures"] = figures;
    j["figureRotations"] = figureRotations;
}

void GameState1010::ReadMembers(const Json& j) {
    GameState::ReadMembers(j);
    // One element that is not an int, as in [1, "a"], keeps the old figures whole.
    record::ReadIntArray(j, "figures", figures);
    record::ReadFloatArray(j, "figureRotations", figureRotations);
}

void GameState2048Bricks::WriteMembers(Json& j) const {
    GameState::WriteMembers(j);
    Json cell = Json::object();
    cell["x"] = currentBrick.x;
    cell["y"] = currentBrick.y;
    j["currentBrick"] = std::move(cell);
    j["nextBrick"] = nextBrick;
}

void GameState2048Bricks::ReadMembers(const Json& j) {
    GameState::ReadMembers(j);
    // The cell is read like a record of its own: each of x and y that is usable replaces
    // its default.
    if (const Json* cell = record::Member(j, "currentBrick"); cell && cell->is_object()) {
        record::ReadInt(*cell, "x", currentBrick.x);
        record::ReadInt(*cell, "y", currentBrick.y);
    }
    record::ReadInt(j, "nextBrick", nextBrick);
}

}  // namespace game
