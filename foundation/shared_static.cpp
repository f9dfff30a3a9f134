#include "foundation/shared_static.h"

#include <mutex>
#include <unordered_map>

namespace kavo::detail {

namespace {
struct Registry {
    std::recursive_mutex mutex;  // a constructor may ask for another shared object
    std::unordered_map<std::type_index, void*> objects;
};
Registry& TheRegistry() {
    static auto* registry = new Registry();  // leaky, see SharedStatic
    return *registry;
}
}  // namespace

void* SharedStatic(std::type_index key, void* (*create)()) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (auto it = registry.objects.find(key); it != registry.objects.end()) return it->second;
    void* object = create();
    registry.objects.emplace(key, object);
    return object;
}

}  // namespace kavo::detail
