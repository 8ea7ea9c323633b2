#pragma once
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"

namespace scene {

// On the game-over panel: each time the panel opens, names what ended the shown game.
class GameOverReason : public engine::Component {
  public:
    engine::Ref<engine::Text> reason;

  protected:
    void OnEnable() override;
};

}  // namespace scene
