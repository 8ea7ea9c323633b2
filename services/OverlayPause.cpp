#include "services/OverlayPause.hpp"

#include "core/GameSelector.hpp"
#include "engine/Engine.hpp"
#include "engine/Time.hpp"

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
    engine::Object* o = engine::Engine::HasCurrent() ? engine::Find("GameSelector") : nullptr;
    if (auto* selector = o ? o->GetComponent<GameSelector>() : nullptr)
        selector->ApplyTimeScale();
    else
        engine::Time::setTimeScale(1);
}

}  // namespace game
