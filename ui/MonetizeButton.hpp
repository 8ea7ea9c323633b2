#pragma once
#include <string>

#include "engine/Event.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"
#include "ui/Price.hpp"

namespace game {

// The buy / watch-video / get-coins buttons for one offered item. It never records
// ownership: a completed purchase is reported through PurchaseComplete and the owner of
// the offer records it.
class MonetizeButton : public engine::Component {
  public:
    MonetizeButton() {
        PurchaseComplete.Add([] {});
    }

    // Configured.
    engine::Ref<engine::Button> buy;
    engine::Ref<engine::Button> watchAds;
    engine::Ref<engine::Button> getCoins;
    engine::Ref<engine::Object> loading;

    // The offer.
    std::string Item;
    game::Price Price;

    // Holds a do-nothing listener from the start, so it is raised without a check.
    engine::Event<> PurchaseComplete;

    // Offers an item; completes at once when its recorded progress already reaches the price.
    void SetPrice(std::string item, game::Price price);
    // Shows the one button that fits the price and the coins.
    void UpdateButtons();
    // Pays with coins; when the balance no longer covers the price it only refreshes.
    void OnBuyClick();
    void OnWatchAdsClick();
    void OnGetCoinsClick();
    // A rewarded video for the offer was watched to the end; ignored while hidden.
    void reward_themePurchase();

    int PurchaseProgress() const;
    void SetPurchaseProgress(int value);

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

  private:
    // The offer follows the balance: a change of coins while shown refreshes the buttons.
    void OnProgressUpdate();
    engine::Event<>::Handle progressHandle = 0;
    int shownForCoins = 0;
};

}  // namespace game
