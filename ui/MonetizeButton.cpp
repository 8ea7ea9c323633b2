#include "ui/MonetizeButton.hpp"

#include "board/Saturate.hpp"
#include "engine/Log.hpp"
#include "records/UserProgress.hpp"
#include "ui/LogLines.hpp"

namespace game {

namespace {
const char* TypeName(PriceType type) {
    switch (type) {
        case PriceType::Coins:
            return "Coins";
        case PriceType::Ads:
            return "Ads";
    }
    return "";
}

void Show(const engine::Ref<engine::Button>& button, bool on) {
    if (button) button->object().SetActive(on);
}
}  // namespace

void MonetizeButton::Awake() {
    if (buy) buy->onClick.Add(*this, [this] { OnBuyClick(); });
    if (watchAds) watchAds->onClick.Add(*this, [this] { OnWatchAdsClick(); });
    if (getCoins) getCoins->onClick.Add(*this, [this] { OnGetCoinsClick(); });
    // Stays subscribed while hidden; OnProgressUpdate then does nothing, and OnEnable catches up.
    progressHandle = UserProgress::Current().ProgressUpdate.Add(*this, [this] { OnProgressUpdate(); });
}

void MonetizeButton::OnDestroy() { UserProgress::Current().ProgressUpdate.Remove(progressHandle); }

void MonetizeButton::OnProgressUpdate() {
    // ProgressUpdate can come without a change of coins, so the balance is compared with the one
    // last drawn.
    if (isActiveAndEnabled() && UserProgress::Current().Coins() != shownForCoins) UpdateButtons();
}

void MonetizeButton::OnEnable() { UpdateButtons(); }

void MonetizeButton::SetPrice(std::string item, game::Price price) {
    Item = std::move(item);
    Price = price;
    UpdateButtons();
    // PurchaseProgress looks up by Item, so the new item must be stored first. Equality is enough:
    // progress 3 completes a price of 3.
    if (PurchaseProgress() >= Price.value) PurchaseComplete.Raise();
}

void MonetizeButton::UpdateButtons() {
    engine::Log::Write(logline::kUpdateButton);
    Show(buy, false);
    Show(getCoins, false);
    Show(watchAds, false);
    if (loading) loading->SetActive(false);
    engine::Log::Write(logline::kPriceType + std::string(TypeName(Price.type)) + std::to_string(Price.value));
    shownForCoins = UserProgress::Current().Coins();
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
    engine::Log::Write(logline::kOnBuyClick);
    // Another purchase button may have spent the coins since buy was shown.
    auto& progress = UserProgress::Current();
    if (progress.Coins() < Price.value) {
        UpdateButtons();
        return;
    }
    progress.SetCoins(SaturatingSub(progress.Coins(), Price.value));
    PurchaseComplete.Raise();
}

void MonetizeButton::OnWatchAdsClick() { engine::Log::Write(logline::kRewardButton); }

void MonetizeButton::OnGetCoinsClick() {}

void MonetizeButton::reward_themePurchase() {
    // A hidden offer is no offer: the reward is lost as it would be with no button at all.
    if (!object().activeInHierarchy()) return;
    PurchaseComplete.Raise();
}

int MonetizeButton::PurchaseProgress() const { return UserProgress::Current().GetItemPurchaseProgress(Item); }

void MonetizeButton::SetPurchaseProgress(int value) {
    UserProgress::Current().SetItemPurchaseProgress(Item, value);
}

}  // namespace game
