#include "services/basicControl.hpp"

#include "sdk/Vibration.hpp"

namespace game {

void basicControl::OnVibrate(int val) { sdk::Vibration::Vibrate(val, 128); }

}  // namespace game
