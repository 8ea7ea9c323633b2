#pragma once
#include "engine/Event.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"

namespace game {

// Shows the coin balance in the text element on its own object.
class CoinsCounter : public engine::Component {
  public:
    engine::Ref<engine::Text> label;

    void OnProgressUpdate();

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    engine::Event<>::Handle progressHandle = 0;
    bool subscribed = false;
};

}  // namespace game
