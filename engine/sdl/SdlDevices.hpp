#pragma once
#include <memory>

namespace engine {

// The desktop's rumble device, when it has one (game pads, some laptops).
class SdlHaptic {
  public:
    SdlHaptic();
    ~SdlHaptic();
    SdlHaptic(const SdlHaptic&) = delete;
    SdlHaptic& operator=(const SdlHaptic&) = delete;

    bool Available() const { return device_ != nullptr; }
    // Rumbles for `ms` at `amplitude` (1..255); false without a device or when it refused.
    bool Rumble(int ms, int amplitude);

  private:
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
