#pragma once
#include <string>
#include <vector>

#include "engine/Object.hpp"
#include "engine/Ref.hpp"

namespace game {

// The rate-us prompt: opens on the twelfth start and every eleventh start after, until the
// player has gone to the store page with three stars or more.
class rateControl : public engine::Component {
  public:
    engine::Ref<engine::Object> window_rate;
    int processCount = 0;
    std::string url_bundle;
    std::vector<engine::Ref<engine::Object>> stars;
    engine::Ref<engine::Object> text_warning;

    void popUpRate();
    // The star buttons: `val` stars chosen.
    void call_starLogic(int val);
    engine::Routine starLogic(int val);
    void goRate();
    // The window's own close: ends a rating in progress and hides it.
    void closeWindow();

  protected:
    void Start() override;

  private:
    bool rating = false;
};

}  // namespace game
