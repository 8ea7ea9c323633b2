#pragma once
#include <memory>

#include "engine/Event.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"
#include "records/GameState.hpp"

namespace game {

// Shows the score of the current game in the text element on its own object. Follows the
// current game: every progress update re-fetches that game's record and listens to it.
class ScoreCounter : public engine::Component {
  public:
    engine::Ref<engine::Text> label;
    std::shared_ptr<GameState> currentGameState;

    // The number shown.
    virtual int Value() const;

    void OnProgressUpdate();
    void OnStateUpdate();

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    engine::Event<>::Handle progressHandle = 0;
    engine::Event<>::Handle stateHandle = 0;
    bool subscribed = false;
};

}  // namespace game
