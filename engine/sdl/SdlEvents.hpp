#pragma once
#include <SDL.h>

#include <array>
#include <optional>
#include <vector>

#include "engine/Input.hpp"
#include "engine/ScreenFit.hpp"

namespace engine {

// What the window heard since the last look.
struct WindowEvents {
    std::vector<PointerInput> pointers;  // in order, logical coordinates
    std::vector<Key> keysDown;           // first presses only, no auto-repeat
    bool quit = false;                   // the window was closed
    bool redraw = false;                 // resized or uncovered
    std::optional<bool> hidden;          // minimised (true) or shown again (false), the last
    bool Any() const { return !pointers.empty() || !keysDown.empty() || quit || redraw || hidden; }
};

// Turns SDL events into engine input. Mouse (left button) is pointer 0; each finger on a
// touch screen gets the lowest free id from 1 up. The mouse events SDL makes up from touches
// are dropped, so one touch is one pointer.
class SdlEventTranslator {
  public:
    // `fit` places the logical screen in window coordinates (the units of mouse events).
    void Translate(const SDL_Event& e, const ScreenFit& fit, WindowEvents& out);
    static Key KeyFor(SDL_Keycode key);

    static constexpr int kMousePointer = 0;
    static constexpr int kMaxFingers = 10;

  private:
    int FingerSlot(SDL_FingerID finger, bool claim);
    bool mouseDown_ = false;
    std::array<SDL_FingerID, kMaxFingers> fingers_{};
    std::array<bool, kMaxFingers> fingerUsed_{};
};

}  // namespace engine
