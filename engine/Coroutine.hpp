#pragma once
// The one place that names the coroutine header, so a platform whose library only has the
// experimental header can swap in a shim here.
#ifdef __EMSCRIPTEN__
#include "engine/CoroutineShim.hpp"
#else
#include <coroutine>

namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#endif
