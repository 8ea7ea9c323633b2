#pragma once
#include <functional>

namespace sdk {

// Device vibration. A back end with a rumble device installs it; without one a request is
// counted (tests and the driver read the count) and the missing device is logged once.
class Vibration {
  public:
    // Plays a rumble; returns false when the device refused.
    using Device = std::function<bool(int milliseconds, int amplitude)>;

    static void Vibrate(int milliseconds, int amplitude);
    static void SetDevice(Device device);
    static int Count();
    static int LastMilliseconds();
    static void ResetCount();
};

}  // namespace sdk
