#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/Engine.hpp"
#include "engine/Input.hpp"
#include "engine/Prefs.hpp"

namespace engine::web {

// The browser back end. Boot binds the page's canvas, events and log, then waits until this
// tab holds the one-tab lock (a second tab says the game is open elsewhere and takes over
// when that one closes) and calls `start`, which builds the store, the scene and returns the
// engine to drive. Frames then run on requestAnimationFrame while anything moves or the
// picture changes, and stop when nothing does; input wakes them, and so does a timer when
// it is due (the frames it slept through are stepped then).
void Boot(std::function<Engine*()> start);

// The preference store on the page's localStorage (see engine/TextPrefStore.hpp for the
// encoding), under the same keys as the desktop store.
std::unique_ptr<PrefStore> OpenLocalStorage();

// The `seed` parameter of the page address, if it has one.
std::optional<std::uint64_t> SeedFromAddress();

// A logical screen point in page (CSS) pixels, relative to the canvas (tests).
Vec2 ToPage(Vec2 logical);

// Maps a key name of the browser (single characters upper-cased) to the engine's key.
Key KeyNamed(std::string_view name);

}  // namespace engine::web
