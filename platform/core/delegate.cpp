/*
 * Issues delegate ids from one atomic counter and sends callback exceptions to the installed
 * reporter, or to stderr while there is none.
 */
#include "platform/core/delegate.h"

#include <atomic>
#include <cstdio>

namespace kavo::detail {

namespace {
std::atomic<CallbackErrorReporter> g_reporter{nullptr};
}  // namespace

uint64_t NextDelegateId() {
    static std::atomic<uint64_t> next{0};
    // fetch_add returns the old value, so ids start at 1; relaxed order is enough for uniqueness.
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

void SetCallbackErrorReporter(CallbackErrorReporter reporter) {
    g_reporter.store(reporter, std::memory_order_release);
}

void LogCallbackException() {
    std::string text = DescribeCurrentException();
    if (auto reporter = g_reporter.load(std::memory_order_acquire)) {
        reporter(text);
        return;
    }
    std::fprintf(stderr, "[error] %s\n", text.c_str());
}

}  // namespace kavo::detail
