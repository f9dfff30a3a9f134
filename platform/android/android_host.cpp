/*
 * Keeps the process-wide Android host behind a mutex and supplies the default activity call, which
 * throws for every method name. Current returns a shared_ptr copy, so a host replaced through
 * SetCurrent lives on while a caller still holds it.
 */
#include "platform/android/android_host.h"

#include <mutex>

namespace kavo::platform {

namespace {
struct HostSlot {
    std::mutex mutex;
    std::shared_ptr<AndroidHost> host;
};
HostSlot& Slot() {
    static auto* slot = new HostSlot();  // leaky: read by services that may run during static destruction
    return *slot;
}
}  // namespace

void AndroidActivity::CallVoidMethod(std::string_view method, const std::string&) {
    throw AndroidHostError("java.lang.NoSuchMethodError: " + std::string(method));
}

std::shared_ptr<AndroidHost> AndroidHost::Current() {
    std::lock_guard lock(Slot().mutex);
    return Slot().host;
}

void AndroidHost::SetCurrent(std::shared_ptr<AndroidHost> host) {
    std::lock_guard lock(Slot().mutex);
    Slot().host = std::move(host);
}

}  // namespace kavo::platform
