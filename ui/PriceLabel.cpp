#include "ui/PriceLabel.hpp"

#include "core/Saturate.hpp"
#include "core/UserProgress.hpp"

namespace game {

void PriceLabel::Awake() {
    progressHandle = UserProgress::Current().ProgressUpdate.Add(*this, [this] { UpdatePrice(); });
}

void PriceLabel::OnDestroy() { UserProgress::Current().ProgressUpdate.Remove(progressHandle); }

void PriceLabel::SetPrice(std::string item, game::Price price) {
    Item = std::move(item);
    Price = price;
    UpdatePrice();
}

void PriceLabel::UpdatePrice() {
    const int left = SaturatingSub(Price.value, UserProgress::Current().GetItemPurchaseProgress(Item));
    if (priceText) priceText->text = std::to_string(left);
    if (coinIcon) coinIcon->SetActive(Price.type == PriceType::Coins);
    if (adsIcon) adsIcon->SetActive(Price.type == PriceType::Ads);
}

}  // namespace game
