#pragma once
#include "engine/Object.hpp"

namespace game {

// Starts the current game afresh: empties its saved board and reloads the scene. Also
// resets the falling-bricks speed of both control modes, whichever game is current.
class RestartButton : public engine::Component {
  public:
    void OnClick();

  protected:
    void Start() override;
};

}  // namespace game
