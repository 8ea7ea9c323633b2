#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Damage.hpp"
#include "engine/DisplayList.hpp"
#include "engine/ScreenFit.hpp"
#include "engine/raster/DamageCanvas.hpp"
#include "engine/raster/HeadlessRenderer.hpp"
#include "engine/raster/SdlHandles.hpp"
#include "engine/raster/TargetCanvas.hpp"
#include "engine/raster/TextRenderer.hpp"
#include "engine/sdl/SdlEvents.hpp"

namespace engine {

// The desktop window: portrait logical screen scaled to fit a resizable, high-DPI aware
// window with bars (in the clear colour) where the shape differs, mouse and touch as
// pointers, keys, and the close button as quit. While it exists, Platform::OpenURL opens
// pages in the browser.
//
// Two ways to draw. Software (the default): the frame is drawn straight into the window's
// surface, redrawing only what changed since the last one, and just those boxes are shown;
// no GPU driver is loaded. Gpu: SDL's accelerated renderer keeps the picture in a texture,
// redraws only what changed there and copies it whole to the window (whose own pixels do
// not last past a present); with no such texture it redraws whole frames, and only when
// something changed. The window stays hidden until its first complete picture.
//
// The main loop lives in app::WindowLoop; it steps the engine, hands the display list to
// Present and sleeps in Wait while nothing changes.
class SdlWindow {
  public:
    // Where a window sits: its frame's top left corner (where a window manager places it) and
    // its inside's size, in screen points. Without a frame the corner is the inside's.
    struct Placement {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Placement&) const = default;
    };
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // `wanted` moved and shrunk to lie whole in one of the screens' usable areas (the one
    // holding its centre, or else the first), with `titleBar` points of frame between its
    // corner and its inside; never below the window's minimum size nor past 8192 a side.
    static Placement Fit(Placement wanted, const std::vector<Area>& usable, int titleBar);
    // The smallest window at which every shape draws the scene at half its logical size or
    // more, so its smallest text (16 units) stays 8 pixels high: 270 wide keeps an upright
    // window at half scale, 540 high a wide one.
    static constexpr int kMinWidth = 270, kMinHeight = 540;
    // A side past this is no screen's: its surface alone would take gigabytes.
    static constexpr int kMaxSide = 8192;

    struct Options {
        std::string title = "numbrick";
        // Window size in screen points; 0 picks 540 x 960 shrunk to fit the desktop.
        int width = 0, height = 0;
        // Where the player left the window last time; kept whole on today's screens. Over
        // width and height when set.
        std::optional<Placement> placement;
        // The desktop's names for the window: the X11 class and the Wayland app id, which
        // match the menu entry so the two are grouped. Empty leaves SDL's own.
        std::string windowClass, appId;
        // The window's icon (RGBA), none when empty.
        RgbaImage icon;
        bool vsync = true;
        enum class Renderer { Software, Gpu } renderer = Renderer::Software;
        FontPaths fonts;
    };
    // Throws BackendError when there is no display or no renderer, or a font is missing.
    SdlWindow();
    explicit SdlWindow(const Options& options);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Everything that happened since the last call, without waiting.
    WindowEvents Poll();
    // Sleeps until something happens or `timeoutMs` passes, then takes all pending events.
    WindowEvents Wait(int timeoutMs);
    // Sleeps until something happens, with no timeout.
    WindowEvents Wait();
    // Sleeps until the clock (Now) reaches `deadline`, then takes what arrived meanwhile.
    WindowEvents WaitUntil(double deadline);
    // Brings the window up to the list, drawing only what changed; false when nothing did.
    // The window keeps the list to redraw itself after a resize or when uncovered. The
    // first complete picture shows the window.
    bool Present(DisplayList list);

    // What the window shows now at its pixel size (a screenshot).
    RgbaImage Capture();
    // Pixels the last Present redrew (the whole window for a full frame).
    std::int64_t lastPresentPixels() const { return lastPixels_; }
    bool shown() const { return shown_; }
    bool software() const { return canvas_ != nullptr; }

    // The logical screen in window points (input) and in drawing pixels (high DPI).
    ScreenFit InputFit() const;
    ScreenFit PixelFit() const;
    SDL_Window* window() const { return window_.get(); }
    // The accelerated renderer, null when drawing in software.
    SDL_Renderer* renderer() const { return renderer_.get(); }

    // F11: fills the screen, and back to the window as it was.
    void ToggleFullscreen();
    bool fullscreen() const;
    // The last place and size of the window as a window (not fullscreen, maximised or
    // minimised): what to restore at the next start.
    Placement WindowedPlacement();

    // Seconds from an arbitrary start, for frame timing.
    static double Now();

  private:
    void Take(const SDL_Event& e, WindowEvents& out);
    void Drain(WindowEvents& out);
    void TakeQueued(WindowEvents& out);
    void NoteWindowed();
    void Finish(WindowEvents& out);
    void Redraw();
    void Show();
    bool PresentSoftware(DisplayList list);
    SDL_Surface* CanvasSurface();
    void ShowBoxes(const std::vector<PixelBox>& boxes);

    struct VideoInit {
        VideoInit();
        ~VideoInit();
    } video_;
    sdl::WindowPtr window_;
    sdl::RendererPtr renderer_;
    std::unique_ptr<TargetCanvas> gpu_;     // Gpu
    std::unique_ptr<DamageCanvas> canvas_;  // Software
    SdlEventTranslator translator_;
    bool shown_ = false;
    std::int64_t lastPixels_ = 0;
    Placement windowed_;
};

}  // namespace engine
