#pragma once

namespace sdk {

// Device vibration. Desktops have none, so this keeps count of what was asked for;
// tests and the driver read it.
class Vibration {
public:
    static void Vibrate(int milliseconds, int amplitude);
    static int Count();
    static int LastMilliseconds();
    static void ResetCount();
};

}  // namespace sdk
