#pragma once
#include <vector>

#include "engine/Object.hpp"
#include "engine/Ref.hpp"

namespace game {

// The house-ad popup: on the tenth start and every eighth start after, one of our own
// apps, chosen at random, with a link to its store page.
class myAdControl : public engine::Component {
  public:
    std::vector<engine::Ref<engine::Object>> image_ad;  // each carries an adUrlControl
    engine::Ref<engine::Object> adGroup;
    int adNum = 0;
    int adCount = 0;

    void adShow();
    void goAdUrl();
    void close();

  protected:
    void Start() override;
};

}  // namespace game
