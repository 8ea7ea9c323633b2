#pragma once
#include <memory>
#include <string>

#include "engine/DisplayList.hpp"
#include "engine/headless/HeadlessRenderer.hpp"
#include "engine/headless/ScreenFit.hpp"
#include "engine/headless/SdlHandles.hpp"
#include "engine/headless/TextRenderer.hpp"
#include "engine/sdl/SdlEvents.hpp"

namespace engine {

class DisplayListRenderer;

// The desktop window: portrait logical screen scaled to fit a resizable, high-DPI aware
// window with bars where the shape differs, mouse and touch as pointers, keys, and the
// close button as quit. While it exists, Platform::OpenURL opens pages in the browser.
//
// A main loop:
//     SdlWindow window;
//     Audio::InstallSink(std::make_unique<SdlAudio>());
//     double next = SdlWindow::Now();
//     while (!Platform::QuitRequested()) {
//         // Busy: one frame every 1/60 s. Idle: sleep until input (or a timer the game set).
//         WindowEvents ev = busy ? window.WaitUntil(next) : window.Wait(500);
//         next = std::max(next + 1.0 / 60, SdlWindow::Now());
//         ... hand ev.pointers / ev.keysDown to the engine, step it ...
//         window.Present(engine.Draw());
//     }
//     Audio::InstallSink(nullptr);
class SdlWindow {
  public:
    struct Options {
        std::string title = "numbrick";
        // Window size in screen points; 0 picks 540 x 960 shrunk to fit the desktop.
        int width = 0, height = 0;
        bool vsync = true;
        FontPaths fonts = FontPaths::FromEnvironment();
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
    // Collects events until the clock (Now) reaches `deadline`, sleeping in between.
    WindowEvents WaitUntil(double deadline);
    // Draws the list and shows it. The window keeps it to redraw itself after a resize.
    void Present(DisplayList list);

    // The last presented frame as drawn at the window's pixel size (a screenshot).
    RgbaImage Capture();

    // The logical screen in window points (input) and in drawing pixels (high DPI).
    ScreenFit InputFit() const;
    ScreenFit PixelFit() const;
    SDL_Window* window() const { return window_.get(); }
    SDL_Renderer* renderer() const { return renderer_.get(); }

    // Seconds from an arbitrary start, for frame timing.
    static double Now();

  private:
    void Drain(WindowEvents& out);
    void Finish(WindowEvents& out);
    void Redraw();

    struct VideoInit {
        VideoInit();
        ~VideoInit();
    } video_;
    sdl::WindowPtr window_;
    sdl::RendererPtr renderer_;
    std::unique_ptr<DisplayListRenderer> drawer_;
    SdlEventTranslator translator_;
    DisplayList shown_;
};

}  // namespace engine
