#pragma once
#include <string>

#include "engine/raster/HeadlessRenderer.hpp"

namespace app {

// The desktop's names for the program: the menu entry and the icon are named by kAppId (the
// Wayland app id), the X11 window class is kWindowClass (the .desktop's StartupWMClass).
inline constexpr const char* kAppId = "io.github.numbrick.numbrick";
inline constexpr const char* kWindowClass = "numbrick";

// The application icon: one brick of the first (Daylight) theme with its number, drawn by
// the game's own art and renderer, `size` pixels square on a transparent background.
engine::RgbaImage DrawAppIcon(int size);
// The brick for a launcher that cuts icons to its own shape (a web app's maskable icon):
// on an opaque square of the Daylight background, the brick within the middle circle of 80 %
// of the side that every such shape keeps.
engine::RgbaImage DrawMaskableAppIcon(int size);
// The web app's icons, as its manifest names them, each with its side in pixels.
struct WebIcon {
    const char* file;
    int size;
    bool maskable;
};
inline constexpr WebIcon kWebIcons[] = {
    {"icon-192.png", 192, false}, {"icon-512.png", 512, false}, {"icon-maskable-512.png", 512, true}};
// The same brick as a scalable SVG document (the number traced from the same glyph).
std::string AppIconSvg();

}  // namespace app
