#include "ui/PriceLabel.hpp"

#include "board/Saturate.hpp"
#include "records/UserProgress.hpp"
#include "ui/FittedText.hpp"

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
    // A price of 10 with progress 3 shows 7.
    const int left = SaturatingSub(Price.value, UserProgress::Current().GetItemPurchaseProgress(Item));
    if (priceText) priceText->text = std::to_string(left);
    if (coinIcon) coinIcon->SetActive(Price.type == PriceType::Coins);
    if (adsIcon) adsIcon->SetActive(Price.type == PriceType::Ads);
    // Comes last, because the pair's width depends on the new text and on which icon is now
    // active.
    if (centreAsPair) CentrePair();
}

void PriceLabel::CentrePair() {
    if (!priceText) return;
    engine::Object* icon = coinIcon && coinIcon->activeSelf() ? coinIcon.get()
                           : adsIcon && adsIcon->activeSelf() ? adsIcon.get()
                                                              : nullptr;
    const float textWidth = FittedText::WidthInEms(priceText->text) * priceText->fontSize;
    const float iconWidth = icon ? icon->rect().size().x : 0;
    const float total = textWidth + (icon ? pairGap + iconWidth : 0);
    engine::Rect& text = priceText->rect();
    // Positions are centres. Text 40 wide, a gap of 6 and an icon of 20 total 66: the text goes to
    // -13, the icon to 23, and together they span -33 to 33.
    text.setAnchoredPosition({-total / 2 + textWidth / 2, text.anchoredPosition().y});
    if (icon)
        icon->rect().setAnchoredPosition({total / 2 - iconWidth / 2, icon->rect().anchoredPosition().y});
}

}  // namespace game
