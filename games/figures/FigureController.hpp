#pragma once
#include <functional>
#include <vector>

#include "engine/Event.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/Routine.hpp"
#include "shell/NumberedBrick.hpp"

namespace game {

// One slot of the figure tray. It rests small in the tray; a press grows it to full size and
// lifts it above the finger, a drag carries it, and a release reports it to the game, which
// takes its bricks or refuses them; then it glides back to its tray place and scale.
class FigureController : public engine::Component,
                         public engine::IPointerDownHandler,
                         public engine::IDragHandler,
                         public engine::IPointerUpHandler {
  public:
    // How long a glide to or from the tray lasts, in seconds of game time.
    static constexpr float kGlideDuration = 0.1f;

    FigureController() {
        PointerUp.Add([](FigureController&) {});
    }

    // Configured: how far above the pointer the lowest brick is held, in the parent's units.
    float verticalOffset = 80;
    // The scale a held figure takes so that its bricks lie over board cells: 1 where the tray and
    // the board are drawn at one scale; more where the board is drawn larger (the wide
    // arrangement). Unset: 1.
    std::function<float()> heldScale;
    float HeldScale() const { return heldScale ? heldScale() : 1.f; }

    // The figure's bricks, children of the slot; empty once the figure has been placed.
    std::vector<engine::Ref<NumberedBrick>> bricks;
    // Raised on release while the slot holds bricks.
    engine::Event<FigureController&> PointerUp;
    // Raised whenever the slot moves, grows or is picked up or let go, so a preview can follow.
    engine::Event<FigureController&> Moved;

    // Back to the tray place and scale at once.
    void ResetPosition();
    // Back to the tray place and scale over kGlideDuration, without offering the figure.
    void ReturnToTray();

    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnDrag(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;

    // Where the slot sits (anchored in its parent) for a pointer at `screen`: the pointer's
    // x, and the lowest brick, as turned, verticalOffset above the pointer.
    engine::Vec2 ScreenPointToAnchoredPosition(engine::Vec2 screen) const;
    // The screen point a pointer must be at so that, held at its held scale, the lower-left
    // corner of the figure's bounding box (as turned) lies on `target`, a parent-local point.
    engine::Vec2 PointerForCorner(engine::Vec2 parentLocalTarget) const;
    // A brick's position within the slot turned by the slot's turn.
    engine::Vec2 Turned(const NumberedBrick& brick) const;
    // Component-wise minimum of the turned brick positions (the bounding box's lower-left
    // brick centre); (0, 0) without bricks.
    engine::Vec2 TurnedMinimum() const;

    bool IsHeld() const { return isHeld; }
    // Presses taken so far, so the keyboard notices the pointer taking over.
    int PressCount() const { return presses; }
    bool IsGliding() const { return glides > 0; }
    engine::Vec2 CachedPosition() const { return cachedPosition; }
    engine::Vec2 CachedScale() const { return cachedScale; }

  protected:
    void Awake() override;
    // A held figure takes the new held scale when the board's changes under it (the window turned).
    void Update() override;

  private:
    engine::Routine DoLocalMove(engine::Vec2 target);
    engine::Routine DoLocalScale(engine::Vec2 target);
    void GlideBack();
    // The anchored position that puts this slot's pivot at a parent-local point.
    engine::Vec2 AnchoredFromParentLocal(engine::Vec2 local) const;
    engine::Vec2 ParentLocalFromScreen(engine::Vec2 screen) const;

    engine::Rect* rectTransform = nullptr;
    engine::Vec2 cachedPosition;
    engine::Vec2 cachedScale{1, 1};
    bool isHeld = false;
    int glides = 0;
    int presses = 0;
    // A glide gives way to any later glide of its kind, to a drag (position) and to
    // ResetPosition, so the latest target always wins, even when two end in one long frame.
    int moveGeneration = 0;
    int scaleGeneration = 0;
    float heldTarget_ = 1;  // the held scale the figure was last given
};

}  // namespace game
