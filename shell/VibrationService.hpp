#pragma once

namespace game {

// What the games ask of the device-feedback controller on the "basicManager" object.
class VibrationService {
  public:
    virtual ~VibrationService() = default;
    virtual void OnVibrate(int milliseconds) = 0;
};

}  // namespace game
