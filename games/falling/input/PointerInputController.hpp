#pragma once
#include "engine/Math.hpp"
#include "games/falling/input/InputController.hpp"

namespace game {

// Swipes and drags on a touch area: a drag steps once per `moveThreshold` travelled
// sideways; a release that did not step is a sideways step past `swipeThreshold`, or a drop.
class PointerInputController : public InputController,
                               public engine::IPointerDownHandler,
                               public engine::IPointerClickHandler,
                               public engine::IDragHandler {
  public:
    // Configured, in screen pixels.
    float swipeThreshold = 20;
    float moveThreshold = 80;

    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnDrag(const engine::PointerEventData& e) override;
    void OnPointerClick(const engine::PointerEventData& e) override;

  private:
    engine::Vec2 lastMoveCallback;
    bool isMoved = false;
};

}  // namespace game
