#include "games/path/NoPathWarning.hpp"

#include "engine/Animator.hpp"
#include "games/path/GameController.hpp"

namespace game {

void NoPathWarning::OnEnable() {
    // Subscribed once, on the first enable; the listener dies with this component.
    if (subscribed || !gameController) return;
    subscribed = true;
    gameController->NoPath.Add(*this, [this] { OnNoPath(); });
}

void NoPathWarning::OnNoPath() {
    if (auto* animator = GetComponent<engine::Animator>()) animator->SetTrigger("Play");
}

}  // namespace game
