#include "services/rateControl.hpp"

#include <algorithm>

#include "board/Saturate.hpp"
#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "services/StorePage.hpp"

namespace game {

void rateControl::Start() {
    if (engine::Prefs::HasKey("rateCheck")) {
        processCount = engine::Prefs::GetInt("processCount_rate");
        engine::Prefs::SetInt("processCount_rate", SaturatingAdd(processCount, 1));
    } else {
        engine::Prefs::SetInt("rateCheck", 0);
        engine::Prefs::SetInt("processCount_rate", 0);
    }
    popUpRate();
}

void rateControl::popUpRate() {
    // The second start reads 0 and the twelfth reads 10, the first multiple of 5 that is not below
    // 6.
    if (processCount < 6 || processCount % 5 != 0) return;
    if (engine::Prefs::GetInt("rateCheck") == 0) {
        if (window_rate) window_rate->SetActive(true);
        engine::Prefs::SetInt("processCount_rate", 0);
    }
    if (url_bundle.empty() && text_warning) text_warning->SetActive(true);
}

void rateControl::call_starLogic(int val) {
    if (rating) return;  // one rating at a time: a second tap must not open the store twice
    StartRoutine(starLogic(val));
}

engine::Routine rateControl::starLogic(int val) {
    if (val < 3) {
        if (window_rate) window_rate->SetActive(false);
        co_return;
    }
    rating = true;
    const size_t lit = std::min(static_cast<size_t>(val), stars.size());
    for (size_t i = 0; i < lit; ++i) {
        engine::Engine::Current().RequestFrames();
        co_await engine::RealSeconds{0.3f};
        if (stars[i]) stars[i]->SetActive(true);
    }
    engine::Engine::Current().RequestFrames();
    co_await engine::RealSeconds{0.5f};
    rating = false;
    goRate();
}

void rateControl::goRate() {
    OpenStorePage(url_bundle);
    engine::Prefs::SetInt("rateCheck", 1);
    if (window_rate) window_rate->SetActive(false);
}

void rateControl::closeWindow() {
    // Stopped first, so that goRate cannot follow the close. The routine then misses its own reset
    // of `rating`, which would leave later taps ignored.
    StopRoutines();
    rating = false;
    for (auto& s : stars)
        if (s) s->SetActive(false);
    if (window_rate) window_rate->SetActive(false);
}

}  // namespace game
