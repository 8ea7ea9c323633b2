#include "shell/RestartButton.hpp"

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "engine/UI.hpp"
#include "records/UserProgress.hpp"
#include "shell/GameSelector.hpp"
#include "ui/LogLines.hpp"
#include "ui/SceneNames.hpp"

namespace game {

void RestartButton::Start() {
    if (auto* button = GetComponent<engine::Button>()) button->onClick.Add(*this, [this] { OnClick(); });
}

void RestartButton::OnClick() {
    auto& progress = UserProgress::Current();
    const std::string id = progress.CurrentGameId().value_or("");
    auto state = progress.GetGameState<GameState>(id);
    if (!state) return;
    // An empty board fits no board size, so the reloaded game starts a new one.
    state->SetField({});
    BaseGameController::ForgetDeal(id);
    progress.SaveGameState(id);
    progress.Save();
    // The reloaded scene shows the restarted game, not the start-up game.
    if (engine::Object* selectorObject = engine::Find(names::kGameSelector))
        if (auto* selector = selectorObject->GetComponent<GameSelector>())
            GameSelector::ShowAfterReload(selector->CurrentGameIndex());
    // Requested now, carried out when the frame ends, so the lines below still run.
    engine::LoadScene(engine::Engine::Current().sceneName());
    engine::Prefs::SetFloat("game_2048_save_swipe", 1.0f);
    engine::Prefs::SetFloat("game_2048_save_tap", 1.0f);
    engine::Log::Write(logline::kRestartClick);
}

}  // namespace game
