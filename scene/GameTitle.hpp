#pragma once
#include <map>
#include <string>

#include "engine/Object.hpp"
#include "engine/UI.hpp"

namespace scene {

// Shows the display title of the game being played above the board; follows every change
// of the current game.
class GameTitle : public engine::Component {
  public:
    std::map<std::string, std::string> titles;  // game id -> what the player reads

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    void Refresh();
    long handle_ = 0;
};

}  // namespace scene
