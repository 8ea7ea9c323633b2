#include "scene/GameOverReason.hpp"

#include "engine/Engine.hpp"
#include "shell/GameSelector.hpp"
#include "ui/SceneNames.hpp"

namespace scene {

void GameOverReason::OnEnable() {
    if (!reason) return;
    engine::Object* o = engine::Find(game::names::kGameSelector);
    auto* selector = o ? o->GetComponent<game::GameSelector>() : nullptr;
    game::BaseGameController* shown = selector ? selector->CurrentGame() : nullptr;
    reason->text = shown ? shown->GameOverReason() : "";
}

}  // namespace scene
