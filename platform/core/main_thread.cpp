#include "platform/core/main_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kavo::platform {

namespace {
// Set while the library loads, on the loading thread.
std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};
}  // namespace

void BindMainThread() {
    g_mainThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool IsMainThread() {
    return g_mainThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

namespace detail {
void MainThreadViolation(const char* what) {
    // Straight to stderr and abort: the call has already broken the state the guard protects.
    std::fprintf(stderr, "kavo: %s called off the main thread\n", what);
    std::abort();
}
}  // namespace detail

}  // namespace kavo::platform
