#pragma once
#include <string>

#include "engine/Object.hpp"
#include "scene/ServiceSettings.hpp"

namespace scene {

// The service object "serviceManager"; built first, so a data reset runs before anything
// reads the saved progress.
void BuildServiceManager(const ServiceSettings& settings);
// The services' scene part: leaderboard and help buttons, the rating, tutorial and
// house-ad overlays, the purchase buttons' videos and room for the banner.
void BuildServices(const ServiceSettings& settings, engine::Object* paging);

// Name of the overlay on top ("none" when none): the driver's state.
std::string OverlayShown();

}  // namespace scene
