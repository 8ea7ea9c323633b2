#include "shell/Pause.hpp"

#include "engine/Engine.hpp"
#include "engine/Time.hpp"
#include "shell/GameSelector.hpp"
#include "ui/SceneNames.hpp"

namespace game {

void Pause::OnEnable() { engine::Time::setTimeScale(0); }

void Pause::OnDisable() {
    engine::Time::setTimeScale(1);
    // A locked or minimized game stays frozen under the cover the pause screen lifted.
    if (!engine::Engine::HasCurrent()) return;
    if (engine::Object* obj = engine::Find(names::kGameSelector))
        if (auto* selector = obj->GetComponent<GameSelector>()) selector->ApplyTimeScale();
}

}  // namespace game
