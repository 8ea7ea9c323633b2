#pragma once
#include "engine/Event.hpp"
#include "engine/UI.hpp"

namespace game {

// A clickable board cell. A plain Brick serves as the empty cell in some games.
class Brick : public engine::Component, public engine::IPointerClickHandler {
  public:
    engine::Event<Brick&> PointerClick;
    engine::Ref<engine::Image> sprite;  // configured: the background image

    void OnPointerClick(const engine::PointerEventData&) override {
        if (PointerClick.HasListeners()) PointerClick.Raise(*this);
    }
};

}  // namespace game
