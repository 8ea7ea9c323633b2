#include "ui/ScoreCounter.hpp"

#include <string>

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "records/UserProgress.hpp"
#include "ui/LogLines.hpp"
#include "ui/SceneNames.hpp"
#include "ui/ScoreReporter.hpp"

namespace game {

int ScoreCounter::Value() const { return currentGameState ? currentGameState->Score() : 0; }

void ScoreCounter::Start() {
    label = GetComponent<engine::Text>();
    OnProgressUpdate();
    progressHandle = UserProgress::Current().ProgressUpdate.Add(*this, [this] { OnProgressUpdate(); });
    subscribed = true;
}

void ScoreCounter::OnDestroy() {
    // A component destroyed before Start never subscribed, and its handle is still 0.
    if (subscribed) UserProgress::Current().ProgressUpdate.Remove(progressHandle);
    if (currentGameState) currentGameState->StateUpdate.Remove(stateHandle);
}

void ScoreCounter::OnProgressUpdate() {
    auto& progress = UserProgress::Current();
    auto state = progress.GetGameState<GameState>(progress.CurrentGameId().value_or(""));
    // stateHandle belongs to the old record, so it is removed before the record is replaced. When
    // the same record comes back, this also keeps its listeners from piling up.
    if (currentGameState) currentGameState->StateUpdate.Remove(stateHandle);
    currentGameState = std::move(state);
    if (!currentGameState) return;
    OnStateUpdate();
    stateHandle = currentGameState->StateUpdate.Add(*this, [this] { OnStateUpdate(); });
}

void ScoreCounter::OnStateUpdate() {
    if (!currentGameState) return;
    if (label) label->text = std::to_string(Value());
    const int topScore = currentGameState->TopScore();
    if (engine::Object* services = engine::Find(names::kServiceManager))
        if (auto* reporter = services->GetComponent<ScoreReporter>()) reporter->reportScore(topScore);
    engine::Log::Write(logline::kTopScore + std::to_string(topScore));
}

}  // namespace game
