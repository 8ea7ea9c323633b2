/*
 * Counts vibration requests and forwards them to an installed device, falling back to a single log
 * line.
 */
#include "sdk/Vibration.hpp"

#include "engine/Log.hpp"

namespace sdk {
namespace {
int count = 0;
int lastMs = 0;
bool toldNoDevice = false;
Vibration::Device& TheDevice() {
    static Vibration::Device device;
    return device;
}
}  // namespace

void Vibration::Vibrate(int milliseconds, int amplitude) {
    // Counted before the device is tried, so refused requests count too.
    ++count;
    lastMs = milliseconds;
    if (TheDevice() && TheDevice()(milliseconds, amplitude)) return;
    // Reached with no device or after a refusal; ResetCount leaves this flag set, so the message
    // is not repeated.
    if (!toldNoDevice) {
        toldNoDevice = true;
        engine::Log::Write("no vibration device: vibration requests are only counted");
    }
}
void Vibration::SetDevice(Device device) { TheDevice() = std::move(device); }
int Vibration::Count() { return count; }
int Vibration::LastMilliseconds() { return lastMs; }
void Vibration::ResetCount() { count = lastMs = 0; }

}  // namespace sdk
