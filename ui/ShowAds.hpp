#pragma once
#include "engine/Object.hpp"

namespace game {

// A place in the scene where an ad could be offered; it offers none.
class ShowAds : public engine::Component {
  public:
    float interval = 30;  // configured, seconds
    static inline float lastAdsTime = 0;

    void Show() {}
};

}  // namespace game
