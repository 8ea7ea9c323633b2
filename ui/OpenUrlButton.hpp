#pragma once
#include <string>

#include "engine/Object.hpp"

namespace game {

// Hands its page to the platform's opener when the button on its own object is clicked.
class OpenUrlButton : public engine::Component {
  public:
    std::string url;  // configured

    void OnClick();

  protected:
    void Start() override;
};

}  // namespace game
