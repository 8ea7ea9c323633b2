#include "engine/sdl/SdlWindow.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <thread>

#include "engine/Log.hpp"
#include "engine/Platform.hpp"
#include "engine/raster/BackendError.hpp"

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

constexpr int kMinWidth = SdlWindow::kMinWidth, kMinHeight = SdlWindow::kMinHeight;
constexpr int kMaxSide = SdlWindow::kMaxSide;
// Room for a title bar the frame has not reported yet (before the window is mapped).
constexpr int kTitleBar = 48;

std::vector<SdlWindow::Area> UsableAreas() {
    std::vector<SdlWindow::Area> out;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

}  // namespace

SdlWindow::Placement SdlWindow::Fit(Placement wanted, const std::vector<Area>& usable, int titleBar) {
    if (usable.empty()) return wanted;
    // 64-bit sums: a stored placement may hold any int.
    const std::int64_t cx = std::int64_t{wanted.x} + wanted.width / 2;
    const std::int64_t cy = std::int64_t{wanted.y} + wanted.height / 2;
    const Area* area = &usable.front();
    for (const Area& a : usable)
        if (cx >= a.x && cx < std::int64_t{a.x} + a.width && cy >= a.y && cy < std::int64_t{a.y} + a.height) {
            area = &a;
            break;
        }
    const int top = std::clamp(titleBar, 0, area->height / 4);
    Placement p;
    p.width = std::clamp(wanted.width, std::min(kMinWidth, area->width), std::min(area->width, kMaxSide));
    p.height = std::clamp(wanted.height, std::min(kMinHeight, area->height - top),
                          std::min(area->height - top, kMaxSide));
    // The corner is the frame's: the title bar lies below it, above the inside.
    p.x = static_cast<int>(
        std::clamp<std::int64_t>(wanted.x, area->x, std::int64_t{area->x} + area->width - p.width));
    p.y = static_cast<int>(
        std::clamp<std::int64_t>(wanted.y, area->y, std::int64_t{area->y} + area->height - top - p.height));
    return p;
}

namespace {
// Which display the environment named and could not be reached, for the error line.
std::string MissingDisplay() {
    std::string named;
    for (const char* var : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* v = SDL_getenv(var);
        if (!v || !*v) continue;
        if (!named.empty()) named += " nor ";
        named += std::string(var) + "=" + v;
    }
    if (named.empty()) return "DISPLAY and WAYLAND_DISPLAY are not set";
    return "cannot connect to " + named + "; is its display server running?";
}
}  // namespace

SdlWindow::VideoInit::VideoInit() {
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw BackendError("window: no display to open a window on (" + MissingDisplay() + "; " +
                           SDL_GetError() + ")");
    // Without a display SDL falls back to drivers that show nothing; a window nobody can see
    // is an error unless someone asked for it by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw BackendError("window: no display to open a window on (" + MissingDisplay() + ")");
    }
}
SdlWindow::VideoInit::~VideoInit() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

SdlWindow::SdlWindow() : SdlWindow(Options{}) {}

SdlWindow::SdlWindow(const Options& options) {
    // SDL names the window after these when it makes it; the menu entry names the same.
    if (!options.windowClass.empty()) SDL_setenv("SDL_VIDEO_X11_WMCLASS", options.windowClass.c_str(), 1);
    if (!options.appId.empty()) SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.appId.c_str(), 1);
    auto [w, h] =
        options.width > 0 && options.height > 0 ? std::pair{options.width, options.height} : DefaultSize();
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (options.placement) {
        const Placement p = Fit(*options.placement, UsableAreas(), kTitleBar);
        x = p.x, y = p.y, w = p.width, h = p.height;
    }
    const bool gpu = options.renderer == Options::Renderer::Gpu;
    // Hidden until the first picture; made for GL up front when it will get a GL renderer,
    // which would otherwise throw the window away and make a new one.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (gpu && !(driver && std::string_view(driver) == "software")) flags |= SDL_WINDOW_OPENGL;
    // The window surface must be plain memory, not a texture of a GL renderer behind it.
    if (!gpu) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_.reset(SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags));
    if (!window_ && gpu) {
        flags &= ~static_cast<Uint32>(SDL_WINDOW_OPENGL);
        window_.reset(SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags));
    }
    if (!window_)
        throw BackendError(std::string("window: cannot create the window (") + SDL_GetError() + ")");
    SDL_SetWindowMinimumSize(window_.get(), kMinWidth, kMinHeight);
    SDL_SetWindowMaximumSize(window_.get(), kMaxSide, kMaxSide);
    if (options.icon.width > 0 && options.icon.height > 0 &&
        options.icon.rgba.size() >= static_cast<std::size_t>(options.icon.width) * options.icon.height * 4) {
        // SDL copies the pixels; the surface only borrows them for the call.
        sdl::SurfacePtr icon(SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(options.icon.rgba.data()), options.icon.width, options.icon.height, 32,
            options.icon.width * 4, SDL_PIXELFORMAT_RGBA32));
        if (icon) SDL_SetWindowIcon(window_.get(), icon.get());
    }
    NoteWindowed();
    if (gpu) {
        const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | vsync));
        if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
        if (!renderer_)
            throw BackendError(std::string("window: cannot create a renderer (") + SDL_GetError() + ")");
        gpu_ = std::make_unique<TargetCanvas>(renderer_.get(), options.fonts);
    } else {
        SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
        if (!surface)
            throw BackendError(std::string("window: cannot draw into the window (") + SDL_GetError() + ")");
        canvas_ = std::make_unique<DamageCanvas>(surface, options.fonts);
    }
    Platform::SetOpenUrlHandler(OpenUrl);
}

SdlWindow::~SdlWindow() {
    Platform::SetOpenUrlHandler(nullptr);
    gpu_.reset();
    canvas_.reset();
}

double SdlWindow::Now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

ScreenFit SdlWindow::InputFit() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.get(), &w, &h);
    return ScreenFit::For(static_cast<float>(w), static_cast<float>(h),
                          LogicalScreenFor(static_cast<float>(w), static_cast<float>(h)));
}

ScreenFit SdlWindow::PixelFit() const {
    int w = 0, h = 0;
    if (canvas_)
        SDL_GetWindowSizeInPixels(window_.get(), &w, &h);
    else
        SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    return ScreenFit::For(static_cast<float>(w), static_cast<float>(h),
                          LogicalScreenFor(static_cast<float>(w), static_cast<float>(h)));
}

bool SdlWindow::fullscreen() const {
    return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindow::NoteWindowed() {
    const Uint32 flags = SDL_GetWindowFlags(window_.get());
    if (flags &
        (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
        return;
    Placement p;
    SDL_GetWindowPosition(window_.get(), &p.x, &p.y);
    SDL_GetWindowSize(window_.get(), &p.width, &p.height);
    // SDL reports the inside's corner, but a window manager places a new window by its frame's
    // corner: keep the frame's, or every start opens a title bar lower.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right) == 0) {
        p.x = static_cast<int>(std::int64_t{p.x} - left);
        p.y = static_cast<int>(std::int64_t{p.y} - top);
    }
    if (p.width > 0 && p.height > 0) windowed_ = p;
}

SdlWindow::Placement SdlWindow::WindowedPlacement() {
    NoteWindowed();
    return windowed_;
}

void SdlWindow::ToggleFullscreen() {
    const bool leaving = fullscreen();
    if (!leaving) NoteWindowed();
    if (SDL_SetWindowFullscreen(window_.get(), leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        Log::Warning(std::string("window: cannot switch fullscreen (") + SDL_GetError() + ")");
        return;
    }
    // Back as it was: some window managers forget the size a window had before.
    if (leaving) {
        SDL_SetWindowSize(window_.get(), windowed_.width, windowed_.height);
        SDL_SetWindowPosition(window_.get(), windowed_.x, windowed_.y);
    }
}

void SdlWindow::Take(const SDL_Event& e, WindowEvents& out) {
    // F11 belongs to the window, not to the game.
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11) {
        if (!e.key.repeat) ToggleFullscreen();
        out.redraw = true;
        return;
    }
    if (e.type == SDL_KEYUP && e.key.keysym.sym == SDLK_F11) return;
    if (gpu_ && (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET)) {
        if (e.type == SDL_RENDER_DEVICE_RESET)
            gpu_->Reset();
        else
            gpu_->Invalidate();
        out.redraw = true;
        return;
    }
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
        NoteWindowed();
    translator_.Translate(e, InputFit(), out);
}

void SdlWindow::Drain(WindowEvents& out) {
    // One look at the system's queue, then what it brought in batches: each SDL_PollEvent
    // would ask the display server again.
    SDL_PumpEvents();
    TakeQueued(out);
}

void SdlWindow::TakeQueued(WindowEvents& out) {
    SDL_Event batch[32];
    for (;;) {
        const int n = SDL_PeepEvents(batch, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (int i = 0; i < n; ++i) Take(batch[i], out);
        if (n < 32) return;
    }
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

// A wait that returns an event has just looked at the system's queue: what came with it is
// in SDL's queue already.
WindowEvents SdlWindow::Wait(int timeoutMs) {
    WindowEvents out;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, std::max(0, timeoutMs))) {
        Take(e, out);
        TakeQueued(out);
        Finish(out);
    }
    return out;
}

WindowEvents SdlWindow::WaitUntil(double deadline) {
    // A plain sleep: a wait on SDL's queue would ask the display server several times per
    // wake-up. What arrives meanwhile is taken at the deadline, with one look.
    for (double left = deadline - Now(); left > 0; left = deadline - Now())
        std::this_thread::sleep_for(std::chrono::duration<double>(left));
    return Poll();
}

WindowEvents SdlWindow::Wait() {
    WindowEvents out;
    SDL_Event e;
    if (SDL_WaitEvent(&e)) Take(e, out);
    TakeQueued(out);
    Finish(out);
    return out;
}

void SdlWindow::Show() {
    if (shown_) return;
    shown_ = true;
    SDL_ShowWindow(window_.get());
}

bool SdlWindow::Present(DisplayList list) {
    if (canvas_) return PresentSoftware(std::move(list));
    lastPixels_ = 0;
    if (!gpu_->Draw(std::move(list))) return false;
    SDL_RenderPresent(renderer_.get());
    lastPixels_ = gpu_->lastPixels();
    Show();
    return true;
}

// The software path draws straight into the window's surface. SDL makes a new one when the
// window's size changes (and frees the old), so each use looks it up and follows it.
SDL_Surface* SdlWindow::CanvasSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (surface && !canvas_->Targets(surface)) canvas_->Retarget(surface);
    return surface;
}

bool SdlWindow::PresentSoftware(DisplayList list) {
    if (!CanvasSurface()) return false;
    const std::vector<PixelBox>& boxes = canvas_->Draw(std::move(list));
    lastPixels_ = canvas_->lastPixels();
    if (boxes.empty()) return false;
    if (!shown_ && canvas_->lastDamage().full) {
        Show();
        ShowBoxes({PixelBox{0, 0, canvas_->width(), canvas_->height()}});
    } else {
        ShowBoxes(boxes);
    }
    return true;
}

void SdlWindow::ShowBoxes(const std::vector<PixelBox>& boxes) {
    std::vector<SDL_Rect> rects;
    rects.reserve(boxes.size());
    for (const PixelBox& b : boxes) rects.push_back(SDL_Rect{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
    SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(), static_cast<int>(rects.size()));
}

RgbaImage SdlWindow::Capture() {
    RgbaImage image;
    if (canvas_) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
        if (!surface) return image;
        image.width = surface->w;
        image.height = surface->h;
        image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
        SDL_LockSurface(surface);
        SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_RGBA32, image.rgba.data(), image.width * 4);
        SDL_UnlockSurface(surface);
        // The window surface has no alpha of its own: what is on screen is opaque.
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
        return image;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    gpu_->Repaint();
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), w * 4);
    SDL_RenderPresent(renderer_.get());
    return image;
}

void SdlWindow::Redraw() {
    if (!shown_) return;  // nothing drawn yet; the first Present shows the window
    if (canvas_) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
        if (!surface) return;
        if (!canvas_->Targets(surface)) {
            // A new surface: draw the last picture into it whole.
            DisplayList last = canvas_->last();
            canvas_->Retarget(surface);
            canvas_->Draw(std::move(last));
        }
        ShowBoxes({PixelBox{0, 0, canvas_->width(), canvas_->height()}});
        return;
    }
    gpu_->Repaint();
    SDL_RenderPresent(renderer_.get());
}

}  // namespace engine
