#include "scene/GameOverReason.hpp"

#include "engine/Engine.hpp"
#include "shell/GameSelector.hpp"

namespace scene {

void GameOverReason::OnEnable() {
    if (!reason) return;
    engine::Object* o = engine::Find("GameSelector");
    auto* selector = o ? o->GetComponent<game::GameSelector>() : nullptr;
    game::BaseGameController* shown = selector ? selector->CurrentGame() : nullptr;
    reason->text = shown ? shown->GameOverReason() : "";
}

}  // namespace scene
