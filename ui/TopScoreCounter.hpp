#pragma once
#include "ui/ScoreCounter.hpp"

namespace game {

// Shows the current game's top score.
class TopScoreCounter : public ScoreCounter {
  public:
    int Value() const override;
};

}  // namespace game
