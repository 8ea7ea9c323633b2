#pragma once
#include <string>

#include "engine/raster/HeadlessRenderer.hpp"

namespace app {

// The desktop's names for the program: the menu entry and the icon are named by kAppId (the
// Wayland app id), the X11 window class is kWindowClass (the .desktop's StartupWMClass).
inline constexpr const char* kAppId = "io.github.numbrick.Numbrick";
inline constexpr const char* kWindowClass = "numbrick";

// The application icon: one brick of the first (Daylight) theme with its number, drawn by
// the game's own art and renderer, `size` pixels square on a transparent background.
engine::RgbaImage DrawAppIcon(int size);
// The same brick as a scalable SVG document (the number traced from the same glyph).
std::string AppIconSvg();

}  // namespace app
