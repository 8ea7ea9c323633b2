#pragma once
#include "engine/Event.hpp"
#include "engine/Object.hpp"

namespace game {

// Touches on the column areas under this object, reported by column index: the areas are
// its children in column order and bear the tag "Brick".
class TapInputController : public engine::Component,
                           public engine::IPointerDownHandler,
                           public engine::IDragHandler,
                           public engine::IPointerUpHandler {
  public:
    engine::Event<int> PointerDown;
    engine::Event<int> PointerDrag;
    engine::Event<> PointerUp;

    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnDrag(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;

  private:
    // The column area under a screen point, or null.
    static engine::Object* ColumnAt(engine::Vec2 screen);

    bool pointerDown = false;
};

}  // namespace game
