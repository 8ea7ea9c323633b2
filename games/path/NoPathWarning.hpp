#pragma once
#include "engine/Object.hpp"
#include "engine/Ref.hpp"

namespace game {

class GameController;

// Shows the "no way there" warning: plays the trigger "Play" on its own animator each time
// the game raises NoPath.
class NoPathWarning : public engine::Component {
  public:
    // Configured: the game whose NoPath it listens to.
    engine::Ref<GameController> gameController;

    void OnNoPath();

  protected:
    void OnEnable() override;

  private:
    bool subscribed = false;
};

}  // namespace game
