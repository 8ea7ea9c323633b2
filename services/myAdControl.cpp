#include "services/myAdControl.hpp"

#include <string>

#include "board/Saturate.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "engine/Random.hpp"
#include "services/adUrlControl.hpp"
#include "ui/LogLines.hpp"

namespace game {

void myAdControl::Start() {
    if (!engine::Prefs::HasKey("myAdCount")) {
        engine::Prefs::SetInt("myAdCount", 0);
        engine::Log::Write(logline::kAdCountReset);
        return;
    }
    adCount = engine::Prefs::GetInt("myAdCount");
    if (adCount >= 1 && adCount % 8 == 0) adShow();
    engine::Prefs::SetInt("myAdCount", SaturatingAdd(adCount, 1));
    engine::Log::Write(logline::kAdCount + std::to_string(adCount));
}

void myAdControl::adShow() {
    // With no ads to pick from, the group stays as it is rather than opening empty.
    if (image_ad.empty()) return;
    if (adGroup) adGroup->SetActive(true);
    adNum = engine::Random::Range(0, static_cast<int>(image_ad.size()));
    for (size_t i = 0; i < image_ad.size(); ++i)
        if (image_ad[i]) image_ad[i]->SetActive(static_cast<int>(i) == adNum);
}

void myAdControl::goAdUrl() {
    // adNum is checked against the list because a press need not follow adShow.
    if (adNum >= 0 && adNum < static_cast<int>(image_ad.size()) && image_ad[static_cast<size_t>(adNum)])
        if (auto* link = image_ad[static_cast<size_t>(adNum)]->GetComponent<adUrlControl>()) link->goAd();
    if (adGroup) adGroup->SetActive(false);
}

void myAdControl::close() {
    if (adGroup) adGroup->SetActive(false);
}

}  // namespace game
