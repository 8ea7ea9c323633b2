#include "ui/MonetizeButton.hpp"

#include "core/Saturate.hpp"
#include "core/UserProgress.hpp"
#include "engine/Log.hpp"

namespace game {

namespace {
const char* TypeName(PriceType type) {
    switch (type) {
        case PriceType::Coins: return "Coins";
        case PriceType::Ads: return "Ads";
    }
    return "";
}

void Show(const engine::Ref<engine::Button>& button, bool on) {
    if (button) button->object().SetActive(on);
}
}  // namespace

void MonetizeButton::Awake() {
    if (buy) buy->onClick.Add(*this, [this] { OnBuyClick(); });
}

void MonetizeButton::OnEnable() { UpdateButtons(); }

void MonetizeButton::SetPrice(std::string item, game::Price price) {
    Item = std::move(item);
    Price = price;
    UpdateButtons();
    if (PurchaseProgress() >= Price.value) PurchaseComplete.Raise();
}

void MonetizeButton::UpdateButtons() {
    engine::Log::Write("업데이트 버튼");
    Show(buy, false);
    Show(getCoins, false);
    Show(watchAds, false);
    if (loading) loading->SetActive(false);
    engine::Log::Write("프라이스타입 " + std::string(TypeName(Price.type)) + std::to_string(Price.value));
    switch (Price.type) {
        case PriceType::Ads:
            Show(watchAds, true);
            break;
        case PriceType::Coins:
            if (UserProgress::Current().Coins() < Price.value)
                Show(getCoins, true);
            else
                Show(buy, true);
            break;
    }
}

void MonetizeButton::OnBuyClick() {
    engine::Log::Write("온바이클릭");
    // No second balance test: buy is only shown when the coins cover the price.
    auto& progress = UserProgress::Current();
    progress.SetCoins(SaturatingSub(progress.Coins(), Price.value));
    PurchaseComplete.Raise();
}

void MonetizeButton::OnWatchAdsClick() { engine::Log::Write("리워드버튼"); }

void MonetizeButton::OnGetCoinsClick() {}

void MonetizeButton::reward_themePurchase() { PurchaseComplete.Raise(); }

int MonetizeButton::PurchaseProgress() const { return UserProgress::Current().GetItemPurchaseProgress(Item); }

void MonetizeButton::SetPurchaseProgress(int value) { UserProgress::Current().SetItemPurchaseProgress(Item, value); }

}  // namespace game
