#include "engine/sdl/SdlEvents.hpp"

namespace engine {

Key SdlEventTranslator::KeyFor(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (key - SDLK_0));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (key - SDLK_KP_1));
    switch (key) {
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_KP_0:
            return Key::Num0;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_PAGEUP:
            return Key::PageUp;
        case SDLK_PAGEDOWN:
            return Key::PageDown;
        case SDLK_F1:
            return Key::F1;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        default:
            return Key::None;
    }
}

// Returns the slot the finger already holds, or with `claim` the lowest free one; -1 means the
// event has no pointer.
int SdlEventTranslator::FingerSlot(SDL_FingerID finger, bool claim) {
    // The used flag must be tested with the id, because a released slot keeps its old id.
    for (int i = 0; i < kMaxFingers; ++i)
        if (fingerUsed_[i] && fingers_[i] == finger) return i;
    // An eleventh finger gets no slot on its press, so its moves and lift end here too, even if a
    // slot has come free since.
    if (!claim) return -1;
    for (int i = 0; i < kMaxFingers; ++i) {
        if (!fingerUsed_[i]) {
            fingerUsed_[i] = true;
            fingers_[i] = finger;
            return i;
        }
    }
    return -1;
}

void SdlEventTranslator::Translate(const SDL_Event& e, const ScreenFit& fit, WindowEvents& out) {
    using Phase = PointerInput::Phase;
    auto mouseAt = [&](int x, int y) {
        return fit.ToLogical({static_cast<float>(x), static_cast<float>(y)});
    };
    switch (e.type) {
        case SDL_QUIT:
            out.quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) out.quit = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_RESTORED)
                out.redraw = true;
            // Without a window manager's minimise, unmapping is how a window goes away.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
                out.hidden = true;
            // A restore sets both `redraw` above and `hidden` here; within a batch the later event
            // overwrites the earlier one.
            if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                out.hidden = false;
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat) {
                const Key k = KeyFor(e.key.keysym.sym);
                // Leaving before the Ctrl test means Ctrl with an unmapped key adds nothing.
                if (k == Key::None) break;
                // Shortcuts test Ctrl in the frame of their own key.
                if (e.key.keysym.mod & KMOD_CTRL) out.keysDown.push_back(Key::Ctrl);
                out.keysDown.push_back(k);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mouseDown_)
                break;
            mouseDown_ = true;
            out.pointers.push_back({Phase::Down, mouseAt(e.button.x, e.button.y), kMousePointer});
            break;
        case SDL_MOUSEMOTION:
            // Movement without the button held is dropped, so there is no hover input.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            out.pointers.push_back({Phase::Move, mouseAt(e.motion.x, e.motion.y), kMousePointer});
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                break;
            mouseDown_ = false;
            out.pointers.push_back({Phase::Up, mouseAt(e.button.x, e.button.y), kMousePointer});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const int slot = FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (slot < 0) break;
            // Finger positions are fractions of the window.
            const Vec2 at = fit.ToLogical({e.tfinger.x * fit.width, e.tfinger.y * fit.height});
            const Phase phase = e.type == SDL_FINGERDOWN ? Phase::Down
                                : e.type == SDL_FINGERUP ? Phase::Up
                                                         : Phase::Move;
            // The slot is free for the next press, but this Up still carries its id: slot 0 is
            // pointer 1, as 0 is the mouse.
            if (phase == Phase::Up) fingerUsed_[slot] = false;
            out.pointers.push_back({phase, at, 1 + slot});
            break;
        }
        default:
            break;
    }
}

}  // namespace engine
