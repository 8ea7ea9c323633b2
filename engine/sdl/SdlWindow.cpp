#include "engine/sdl/SdlWindow.hpp"

#include <cctype>
#include <cmath>

#include "engine/Log.hpp"
#include "engine/Platform.hpp"
#include "engine/headless/BackendError.hpp"
#include "engine/headless/DisplayListRenderer.hpp"

namespace engine {
namespace {

// Only web and store pages: a game has no reason to hand other schemes (file:, custom
// handlers) to the desktop's opener.
bool OpenableUrl(const std::string& url) {
    for (unsigned char ch : url)
        if (ch <= ' ' || ch == 0x7f) return false;
    std::string scheme;
    for (char ch : url) {
        if (ch == ':') break;
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    if (scheme.size() == url.size()) return false;
    return scheme == "http" || scheme == "https" || scheme == "market" || scheme == "mailto";
}

void OpenUrl(const std::string& url) {
    Log::Write("open url: " + url);
    if (!OpenableUrl(url)) {
        Log::Warning("open url: refused (not a web or store address)");
        return;
    }
    if (SDL_OpenURL(url.c_str()) != 0) Log::Warning(std::string("open url: failed (") + SDL_GetError() + ")");
}

std::pair<int, int> DefaultSize() {
    int w = static_cast<int>(kScreenWidth), h = static_cast<int>(kScreenHeight);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
        // Leave room for the title bar.
        const float room = std::min(1.f, std::min((usable.h - 48) / kScreenHeight, usable.w / kScreenWidth));
        if (room > 0.2f) {
            w = static_cast<int>(kScreenWidth * room);
            h = static_cast<int>(kScreenHeight * room);
        }
    }
    return {w, h};
}

}  // namespace

SdlWindow::VideoInit::VideoInit() {
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw BackendError(std::string("window: no display to open a window on (") + SDL_GetError() + ")");
    // Without a display SDL falls back to drivers that show nothing; a window nobody can see
    // is an error unless someone asked for it by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw BackendError(
            "window: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)");
    }
}
SdlWindow::VideoInit::~VideoInit() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

SdlWindow::SdlWindow() : SdlWindow(Options{}) {}

SdlWindow::SdlWindow(const Options& options) {
    auto [w, h] =
        options.width > 0 && options.height > 0 ? std::pair{options.width, options.height} : DefaultSize();
    window_.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                   h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_)
        throw BackendError(std::string("window: cannot create the window (") + SDL_GetError() + ")");
    SDL_SetWindowMinimumSize(window_.get(), 135, 240);
    const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | vsync));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_)
        throw BackendError(std::string("window: cannot create a renderer (") + SDL_GetError() + ")");
    drawer_ = std::make_unique<DisplayListRenderer>(renderer_.get(), options.fonts);
    Platform::SetOpenUrlHandler(OpenUrl);
}

SdlWindow::~SdlWindow() {
    Platform::SetOpenUrlHandler(nullptr);
    drawer_.reset();
}

double SdlWindow::Now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

ScreenFit SdlWindow::InputFit() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.get(), &w, &h);
    return ScreenFit::For(static_cast<float>(w), static_cast<float>(h));
}

ScreenFit SdlWindow::PixelFit() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    return ScreenFit::For(static_cast<float>(w), static_cast<float>(h));
}

void SdlWindow::Drain(WindowEvents& out) {
    const ScreenFit fit = InputFit();
    SDL_Event e;
    while (SDL_PollEvent(&e)) translator_.Translate(e, fit, out);
}

void SdlWindow::Finish(WindowEvents& out) {
    if (out.quit) Platform::Quit();
    if (out.redraw) Redraw();
}

WindowEvents SdlWindow::Poll() {
    WindowEvents out;
    Drain(out);
    Finish(out);
    return out;
}

WindowEvents SdlWindow::Wait(int timeoutMs) {
    WindowEvents out;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, std::max(0, timeoutMs))) {
        translator_.Translate(e, InputFit(), out);
        Drain(out);
        Finish(out);
    }
    return out;
}

WindowEvents SdlWindow::WaitUntil(double deadline) {
    WindowEvents out;
    SDL_Event e;
    for (double now = Now(); now < deadline; now = Now()) {
        const int ms = static_cast<int>(std::ceil((deadline - now) * 1000.0));
        if (SDL_WaitEventTimeout(&e, ms)) translator_.Translate(e, InputFit(), out);
    }
    Drain(out);
    Finish(out);
    return out;
}

void SdlWindow::Present(DisplayList list) {
    shown_ = std::move(list);
    Redraw();
}

RgbaImage SdlWindow::Capture() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    drawer_->Draw(shown_, w, h);
    RgbaImage image;
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), w * 4);
    SDL_RenderPresent(renderer_.get());
    return image;
}

void SdlWindow::Redraw() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    drawer_->Draw(shown_, w, h);
    SDL_RenderPresent(renderer_.get());
}

}  // namespace engine
