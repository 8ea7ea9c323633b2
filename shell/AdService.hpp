#pragma once

namespace game {

// What the games ask of the advertising controller on the "serviceManager" object.
class AdService {
  public:
    virtual ~AdService() = default;
    virtual void ShowInterstitial() = 0;
};

}  // namespace game
