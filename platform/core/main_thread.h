// Thread affinity. The engine is single-threaded: the scene graph, the frame loop, documents, widgets,
// boxed values (`Object`) holding engine handles, multicast delegates and the type registry's lookups of
// enumeration names are used from the main thread only, as an engine's scripting API is. Only what says so
// is thread-safe (the log sink, the settings store, the reference pools, SchedulerMgr::PostTask, the type
// registry's registration).
//
// The main thread is the one that loaded the library (the process's first thread, for a program linked
// against it); a host that initialises the engine elsewhere calls BindMainThread() from that thread first.
//
// In a debug build (NDEBUG not defined) KAVO_ASSERT_MAIN_THREAD(what) aborts with a message naming `what`
// when called from another thread; in other builds it compiles to nothing.
#pragma once

#include <thread>

namespace kavo::platform {

void BindMainThread();
bool IsMainThread();

namespace detail {
[[noreturn]] void MainThreadViolation(const char* what);
}  // namespace detail

}  // namespace kavo::platform

#ifdef NDEBUG
#define KAVO_ASSERT_MAIN_THREAD(what) ((void)0)
#else
#define KAVO_ASSERT_MAIN_THREAD(what) \
    (::kavo::platform::IsMainThread() ? (void)0 : ::kavo::platform::detail::MainThreadViolation(what))
#endif
