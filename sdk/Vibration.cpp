#include "sdk/Vibration.hpp"

namespace sdk {
namespace {
int count = 0;
int lastMs = 0;
}  // namespace

void Vibration::Vibrate(int milliseconds, int /*amplitude*/) {
    ++count;
    lastMs = milliseconds;
}
int Vibration::Count() { return count; }
int Vibration::LastMilliseconds() { return lastMs; }
void Vibration::ResetCount() { count = lastMs = 0; }

}  // namespace sdk
