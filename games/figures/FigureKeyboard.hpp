#pragma once
#include "board/Cell.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"

namespace game {

class Closable;
class FigureController;
class GameController1010;

// Plays the figure game from the keyboard through the slots' own pointer handlers: 1, 2, 3
// pick up a slot's figure over the board, the arrow keys move it a cell at a time, Enter
// releases it where it is, and closing the held figure (Escape) sends it back to the tray.
class FigureKeyboard : public engine::Component {
  public:
    // Configured.
    engine::Ref<GameController1010> game;
    // Open while a figure is held from the keyboard, so Escape reaches it in its turn.
    engine::Ref<Closable> holdClosable;

    // The slot held from the keyboard, or null.
    FigureController* HeldSlot() const;
    // Lower-left cell of the held figure's bounding box.
    Cell HeldCell() const { return cell; }
    // Sends the held figure back to the tray without placing it.
    void ReturnHeld();

  protected:
    void Awake() override;
    void Update() override;

  private:
    void Pick(int slotIndex);
    void Move(int dx, int dy);
    // Brings the held figure to `cell` or releases it there, once its glide has ended.
    void Follow();
    void EndHold();
    engine::Vec2 PointerAt() const;
    int Presses() const;

    int slot = -1;
    Cell cell;
    bool placeRequested = false;
    int pressesSeen = 0;
    int heldPresses = 0;
};

}  // namespace game
