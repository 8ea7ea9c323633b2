/*
 * Replaces the inherited counter's value with the top score.
 */
#include "ui/TopScoreCounter.hpp"

namespace game {

// Without a game state, the value is 0.
int TopScoreCounter::Value() const { return currentGameState ? currentGameState->TopScore() : 0; }

}  // namespace game
