#pragma once
#include "engine/Object.hpp"

namespace game {

// Quits the application when the button on its own object is clicked.
class QuitButton : public engine::Component {
  public:
    void OnClick();

  protected:
    void Start() override;
};

}  // namespace game
