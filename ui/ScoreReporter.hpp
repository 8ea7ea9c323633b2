#pragma once

namespace game {

// What the score counters ask of the games-service component on "serviceManager".
class ScoreReporter {
  public:
    virtual ~ScoreReporter() = default;
    virtual void reportScore(int score) = 0;
};

}  // namespace game
