#include "games/falling/input/PointerInputController.hpp"

namespace game {

void PointerInputController::OnPointerDown(const engine::PointerEventData& e) {
    isMoved = false;
    lastMoveCallback = e.position;
}

void PointerInputController::OnDrag(const engine::PointerEventData& e) {
    const float d = e.position.x - lastMoveCallback.x;
    if (d >= moveThreshold)
        OnRight();
    else if (d <= -moveThreshold)
        OnLeft();
    else
        return;
    // The next step is measured from here, so a long drag steps once per threshold.
    lastMoveCallback = e.position;
    isMoved = true;
}

void PointerInputController::OnPointerClick(const engine::PointerEventData& e) {
    // The gesture already steered while dragging.
    if (isMoved) return;
    const float d = e.position.x - e.pressPosition.x;
    if (d > swipeThreshold)
        OnRight();
    else if (d < -swipeThreshold)
        OnLeft();
    else
        OnDown();
}

}  // namespace game
