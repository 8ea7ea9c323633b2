#pragma once
#include <string>

#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"

namespace game {

// A line for the player over the bottom of the board, on the object "notice": it shows a
// few seconds of real time and lets taps through. It also watches the store and says once
// per run when what the player does will not be kept.
class Notice : public engine::Component {
  public:
    static constexpr float kSeconds = 4;
    // How long the store must keep failing before the player is told: a write held up for
    // a moment (another program reading the file) is no news.
    static constexpr float kStoreGrace = 1;

    // What happened, and under it why or what it means.
    engine::Ref<engine::Text> label, detail;

    // Shows the two lines on the scene's notice (and logs them); only logs when there is none.
    static void Say(const std::string& text, const std::string& more);
    void Show(const std::string& text, const std::string& more);
    bool Showing() const { return left_ > 0; }

  protected:
    void Update() override;

  private:
    float left_ = 0, storeFailing_ = 0;
    bool toldStore_ = false, looked_ = false;
};

}  // namespace game
