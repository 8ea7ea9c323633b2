#pragma once
#include <string>

#include "engine/Object.hpp"

namespace game {

// One house ad: the store package identifier of the app it advertises.
class adUrlControl : public engine::Component {
  public:
    std::string url;
    // Opens the advertised app's store page.
    void goAd();
};

}  // namespace game
