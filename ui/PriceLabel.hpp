#pragma once
#include <string>

#include "engine/Event.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"
#include "ui/Price.hpp"

namespace game {

// Shows what is still to pay for an item and whether it is paid in coins or by video.
// Refreshes on every progress update.
class PriceLabel : public engine::Component {
  public:
    // Configured.
    engine::Ref<engine::Text> priceText;
    engine::Ref<engine::Object> coinIcon;
    engine::Ref<engine::Object> adsIcon;
    // Centres the price and the shown icon as one pair on their row, `pairGap` apart (the
    // text and icons sit on the row's centre with centred pivots).
    bool centreAsPair = false;
    float pairGap = 8;

    std::string Item;
    game::Price Price;

    void SetPrice(std::string item, game::Price price);
    void UpdatePrice();

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void CentrePair();
    engine::Event<>::Handle progressHandle = 0;
};

}  // namespace game
