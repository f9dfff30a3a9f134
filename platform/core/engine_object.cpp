#include "platform/core/engine_object.h"

#include <atomic>

#include "platform/core/type_registry.h"

namespace kavo::platform {

namespace {
int NextInstanceId() {
    static std::atomic<int> next{0};
    int id = next.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}
}  // namespace

EngineObject::EngineObject() : m_instanceId(NextInstanceId()) {}
KAVO_TYPE(EngineObject, RefObject);

EngineObject::EngineObject(std::string name) : m_name(std::move(name)), m_instanceId(NextInstanceId()) {}

}  // namespace kavo::platform
