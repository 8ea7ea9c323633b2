#pragma once
#include <optional>
#include <string>

#include "engine/Object.hpp"
#include "engine/Random.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"

namespace game {

// Starts the current game afresh: empties its saved board and reloads the scene. Also
// resets the falling-bricks speed of both control modes, whichever game is current. What it
// wiped is kept for a few seconds, so a restart pressed by mistake can be taken back.
class RestartButton : public engine::Component {
  public:
    void OnClick();

    // The game a restart wiped: its state record as it was, the speeds it reset, its page.
    struct Wiped {
        std::string id, record;
        std::optional<float> swipeSpeed, tapSpeed;
        int page = 0;
        long frame = 0;  // when it was wiped: the reload follows at once
        // A board not yet moved on is not in the record: the deal that made it is kept instead.
        std::optional<engine::RandomSource> deal;
    };
    // Hands over what the last restart wiped, once: the reloaded scene's offer takes it.
    static std::optional<Wiped> TakeWiped();
    // Puts `wiped` back as it was and reloads the scene on its page.
    static void Undo(const Wiped& wiped);

  protected:
    void Start() override;

  private:
    static constexpr long kReloadFrames = 3;
    static inline std::optional<Wiped> wiped_;
};

// The offer to take a restart back: after a restart's reload its children show for
// kSeconds of real time, and `undo` puts the wiped game back. Taps pass by all but the button.
class RestartUndo : public engine::Component {
  public:
    static constexpr float kSeconds = 5;
    engine::Ref<engine::Button> undo;
    bool Showing() const { return left_ > 0; }

  protected:
    void Start() override;
    void Update() override;

  private:
    void Hide();
    std::optional<RestartButton::Wiped> wiped_;
    float left_ = 0;
};

}  // namespace game
