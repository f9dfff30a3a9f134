#include "platform/core/delegate.h"

#include <atomic>

#include "platform/engine/log.h"

namespace kavo::detail {

uint64_t NextDelegateId() {
    static std::atomic<uint64_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

void LogCallbackException() {
    platform::Log::Error(DescribeCurrentException());
}

}  // namespace kavo::detail
