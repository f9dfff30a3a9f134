/*
 * Hands out the instance ids that the constructors store and builds the NullReferenceError
 * messages raised by the header's guards and handles.
 */
#include "platform/core/engine_object.h"

#include <atomic>

#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo::platform {

namespace {
int NextInstanceId() {
    static std::atomic<int> next{0};
    // fetch_add returns the value before the increment, so the first object gets 0 + 1 = 1.
    // Relaxed order is enough because only uniqueness matters.
    int id = next.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}
}  // namespace

EngineObject::EngineObject() : m_instanceId(NextInstanceId()) {}
KAVO_TYPE(EngineObject, RefObject);

EngineObject::EngineObject(std::string name) : m_name(std::move(name)), m_instanceId(NextInstanceId()) {}

namespace detail {

void ThrowDestroyed(const EngineObject& object) {
    throw NullReferenceError(Format("The {0} \"{1}\" has been destroyed but is still being accessed",
                                    object.GetType().Name(), object.Name()));
}

void ThrowMissing(const TypeInfo& type) {
    throw NullReferenceError(Format("The reference to a {0} is missing", type.Name()));
}

}  // namespace detail

}  // namespace kavo::platform
