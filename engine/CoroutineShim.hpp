#pragma once
// The web toolchain's standard library has the coroutine types only under
// std::experimental; the compiler still finds them there for co_await.
#include <experimental/coroutine>

namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
