#include "services/OverlayPause.hpp"

#include "engine/Engine.hpp"
#include "engine/Time.hpp"
#include "shell/GameSelector.hpp"
#include "shell/Pause.hpp"
#include "ui/SceneNames.hpp"

namespace game {
namespace {
int open = 0;
}

int OverlayPause::OpenCount() { return open; }

void OverlayPause::OnEnable() {
    ++open;
    engine::Time::setTimeScale(0);
}

void OverlayPause::Update() {
    // A purchase completed under the overlay re-creates the game with time running.
    if (engine::Time::timeScale() != 0) engine::Time::setTimeScale(0);
}

void OverlayPause::OnDisable() {
    if (--open > 0) return;
    open = 0;
    if (!engine::Engine::HasCurrent()) return;
    engine::Object* o = engine::Find(names::kGameSelector);
    if (auto* selector = o ? o->GetComponent<GameSelector>() : nullptr)
        selector->ApplyTimeScale();
    else
        engine::Time::setTimeScale(1);
    // A paused screen or panel still open under the overlay keeps the game frozen.
    for (auto& root : engine::Engine::Current().roots())
        if (root->alive() && root->GetComponentInChildren<Pause>()) {
            engine::Time::setTimeScale(0);
            return;
        }
}

}  // namespace game
