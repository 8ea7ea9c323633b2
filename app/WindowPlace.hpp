#pragma once
#include <optional>

#include "engine/Prefs.hpp"
#include "engine/sdl/SdlWindow.hpp"

namespace app {

// The window's place and size, kept with the progress so the next start opens it where the
// player left it. Nothing while none is kept or a kept value is missing or not a size.
std::optional<engine::SdlWindow::Placement> KeptPlacement(const engine::PrefStore& store);
void KeepPlacement(engine::PrefStore& store, const engine::SdlWindow::Placement& placement);

// The window of a run: named and drawn like its menu entry, where it was left last time.
engine::SdlWindow::Options WindowOptions(const engine::PrefStore& store);

}  // namespace app
