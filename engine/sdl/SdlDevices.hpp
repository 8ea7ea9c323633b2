#pragma once
#include <memory>

namespace engine {

// The desktop's rumble device, when it has one (game pads, some laptops). It is looked for
// at the first rumble, not at start: few desktops have one, and the search takes a while.
class SdlHaptic {
  public:
    SdlHaptic() = default;
    ~SdlHaptic();
    SdlHaptic(const SdlHaptic&) = delete;
    SdlHaptic& operator=(const SdlHaptic&) = delete;

    bool Available() { return Device() != nullptr; }
    // Rumbles for `ms` at `amplitude` (1..255); false without a device or when it refused.
    bool Rumble(int ms, int amplitude);

  private:
    void* Device();
    bool searched_ = false;
    bool subsystem_ = false;
    void* device_ = nullptr;
};

// Applies engine::Cursor to the SDL mouse cursor while it exists.
class SdlCursor {
  public:
    SdlCursor();
    ~SdlCursor();
    SdlCursor(const SdlCursor&) = delete;
    SdlCursor& operator=(const SdlCursor&) = delete;

  private:
    void Apply();
    void* cursor_ = nullptr;
};

}  // namespace engine
