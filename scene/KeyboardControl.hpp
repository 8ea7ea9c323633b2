#pragma once
#include <optional>
#include <vector>

#include "board/Cell.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"
#include "shell/GameSelector.hpp"

namespace scene {

// Play without a pointer. Every key ends in what a pointer would do: it clicks the button
// that is shown (page, restart, theme, sound, help, leaderboard), or taps the board cell
// under a cursor. Inside a panel, an overlay, the game-over panel or a locked game's offer,
// Tab and the arrows move a focus ring between the buttons and Enter presses the focused
// one; in play, Tab walks the top bar, the title row and the paging row, and an arrow gives
// the keys back to the board. Escape closes the topmost closable, else opens the pause
// screen. The cursor and the ring hide at the next pointer input, so pointer play looks as
// before.
// Marks the button a scope's focus starts on (the one most players want), instead of the
// first in reading order.
class FirstFocus : public engine::Component {};

class KeyboardControl : public engine::Component {
  public:
    // Configured by the scene.
    engine::Ref<game::GameSelector> selector;
    engine::Ref<engine::Button> themeButton;
    engine::Ref<engine::Button> soundButton;
    engine::Ref<engine::Button> helpButton;
    engine::Ref<engine::Button> leaderboardButton;
    // The buttons around the board that Tab reaches in play.
    std::vector<engine::Ref<engine::Button>> playButtons;
    engine::Ref<engine::Object> pauseScreen;
    engine::Ref<engine::Object> focusRing;    // drawn around the focused button
    engine::Ref<engine::Object> boardCursor;  // drawn around the cursor's cell

    // What the keyboard points at, for tests and the driver.
    std::optional<game::Cell> CursorCell() const;
    engine::Button* FocusedButton() const { return focused.get(); }
    bool FocusShown() const { return focusRing && focusRing->activeSelf(); }

  protected:
    void Start() override;
    void Update() override;

  private:
    enum class Dir { Left, Right, Up, Down };

    // The buttons Tab cycles through: a panel or overlay, the game-over panel or the offer.
    engine::Object* FocusScope() const;
    void HandleFocus(engine::Object& scope);
    // Tab in play; true when the key was the ring's.
    bool HandlePlayFocus();
    std::vector<engine::Button*> PlayButtons() const;
    void HandleBoard();
    bool BoardTakesKeys() const;
    void MoveCursor(Dir d);
    void PlaceRings();
    void HideAll();

    engine::Ref<engine::Button> focused;
    bool ringShown = false;
    std::optional<game::Cell> cursor;
    bool cursorShown = false;
    std::uint64_t pointerInputs = 0;
};

}  // namespace scene
