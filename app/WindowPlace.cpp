#include "app/WindowPlace.hpp"

#include "app/AppIcon.hpp"
#include "board/Saturate.hpp"
#include "engine/Log.hpp"

namespace app {
namespace {

constexpr const char* kX = "window.x";
constexpr const char* kY = "window.y";
constexpr const char* kWidth = "window.width";
constexpr const char* kHeight = "window.height";
// The window icon's size: desktops scale it for the task bar and the switcher.
constexpr int kWindowIconSize = 64;

}  // namespace

std::optional<engine::SdlWindow::Placement> KeptPlacement(const engine::PrefStore& store) {
    // One missing key makes the whole place count as not kept, so a half-written one is never
    // mixed with defaults.
    for (const char* key : {kX, kY, kWidth, kHeight})
        if (!store.HasKey(key)) return std::nullopt;
    engine::SdlWindow::Placement p;
    p.x = game::ClampToInt(store.GetInt(kX));
    p.y = game::ClampToInt(store.GetInt(kY));
    p.width = game::ClampToInt(store.GetInt(kWidth));
    p.height = game::ClampToInt(store.GetInt(kHeight));
    // Only the size is tested: a negative x or y can be a real place, such as a monitor left of
    // the main one.
    if (p.width <= 0 || p.height <= 0) return std::nullopt;
    return p;
}

void KeepPlacement(engine::PrefStore& store, const engine::SdlWindow::Placement& p) {
    if (p.width <= 0 || p.height <= 0) return;
    // An unchanged place writes nothing. With none kept, the empty optional differs from `p`, so
    // the first place is stored.
    if (KeptPlacement(store) == p) return;
    store.SetInt(kX, p.x);
    store.SetInt(kY, p.y);
    store.SetInt(kWidth, p.width);
    store.SetInt(kHeight, p.height);
}

engine::SdlWindow::Options WindowOptions(const engine::PrefStore& store) {
    engine::SdlWindow::Options o;
    o.windowClass = kWindowClass;
    o.appId = kAppId;
    o.placement = KeptPlacement(store);
    try {
        o.icon = DrawAppIcon(kWindowIconSize);
    } catch (const std::exception& e) {
        // A window without its icon still plays.
        engine::Log::Warning(std::string("window: no icon (") + e.what() + ")");
    }
    return o;
}

}  // namespace app
