#pragma once
// What a player does now and then between turns: coins by the testing key, a visit to the
// theme panel with try-ons, purchases and videos.
#include <functional>
#include <string>
#include <vector>

#include "tools/soak/Table.hpp"

namespace tools::soak {

// Something a player does now and then between turns (a theme try-on, a rewarded video): run
// before a turn with a chance of one in `oneIn`; each failure is returned as a sentence.
struct SideAction {
    std::string name;
    int oneIn = 100;
    std::function<std::vector<std::string>(Table&)> run;
};

// The built-in side actions: "coins by key C" and "theme try-on" (the theme panel opened,
// previews tapped, now and then a theme bought with coins or a video or coins earned by a
// video, the panel closed).
std::vector<SideAction> DefaultSideActions();

}  // namespace tools::soak
