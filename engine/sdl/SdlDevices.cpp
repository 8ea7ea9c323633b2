/*
 * Drives the desktop's rumble hardware and mouse cursor through SDL. The first request for the
 * rumble device runs the search, which keeps the first one that can rumble or remembers that there
 * was none. The cursor side registers a handler with Cursor and rebuilds the SDL cursor whenever
 * it is called, falling back to the default one when there is no usable bitmap.
 */
#include "engine/sdl/SdlDevices.hpp"

#include <SDL.h>

#include <algorithm>

#include "engine/Cursor.hpp"
#include "engine/Log.hpp"

namespace engine {

void* SdlHaptic::Device() {
    if (searched_) return device_;
    searched_ = true;
    subsystem_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    if (!subsystem_) return nullptr;
    for (int i = 0; i < SDL_NumHaptics() && !device_; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            device_ = h;
            Log::Write(std::string("vibration through ") +
                       (SDL_HapticName(i) ? SDL_HapticName(i) : "a rumble device"));
        } else {
            SDL_HapticClose(h);
        }
    }
    return device_;
}

SdlHaptic::~SdlHaptic() {
    if (device_) SDL_HapticClose(static_cast<SDL_Haptic*>(device_));
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

bool SdlHaptic::Rumble(int ms, int amplitude) {
    // Checked before the search; a negative time would also turn into a huge unsigned one in the
    // call below.
    if (ms <= 0 || !Device()) return false;
    const float strength = static_cast<float>(std::clamp(amplitude, 1, 255)) / 255.f;
    return SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(device_), strength, static_cast<Uint32>(ms)) == 0;
}

SdlCursor::SdlCursor() {
    Cursor::SetHandler([this] { Apply(); });
}

SdlCursor::~SdlCursor() {
    // The handler holds this object's address, so it goes first.
    Cursor::SetHandler(nullptr);
    if (cursor_) SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor_));
}

void SdlCursor::Apply() {
    SDL_ShowCursor(Cursor::visible() ? SDL_ENABLE : SDL_DISABLE);
    const SpriteRef& tex = Cursor::texture();
    SDL_Cursor* next = nullptr;
    if (tex && tex->shape == SpriteShape::Bitmap && tex->width > 0 && tex->height > 0 &&
        tex->rgba.size() == static_cast<size_t>(tex->width) * static_cast<size_t>(tex->height) * 4) {
        // Borrows the sprite's pixels without copying them, which is why the byte count must match
        // the size: 2 x 2 needs 16.
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(tex->rgba.data()), tex->width,
                                               tex->height, 32, tex->width * 4, SDL_PIXELFORMAT_RGBA32);
        if (s) {
            next = SDL_CreateColorCursor(s, static_cast<int>(Cursor::hotSpot().x),
                                         static_cast<int>(Cursor::hotSpot().y));
            SDL_FreeSurface(s);
        }
    }
    // Switches over first, so the cursor freed next is no longer the one in use.
    SDL_SetCursor(next ? next : SDL_GetDefaultCursor());
    if (cursor_) SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor_));
    cursor_ = next;
}

}  // namespace engine
