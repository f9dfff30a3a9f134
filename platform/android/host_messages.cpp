#include "platform/android/host_messages.h"

#include <memory>
#include <vector>

#include "platform/core/errors.h"
#include "platform/engine/log.h"
#include "platform/scene/scene_graph.h"

namespace kavo::platform {

bool SendHostMessage(std::string_view objectName, std::string_view method, const std::string& argument) {
    std::shared_ptr<SceneObject> target = CurrentScenes().FindObject(objectName);
    if (!target) {
        Log::Warning("SendMessage: object " + std::string(objectName) + " not found!");
        return false;
    }
    bool taken = false;
    // A snapshot: a receiver may add or remove components while it runs.
    const std::vector<std::shared_ptr<Component>> components = target->Components();
    for (const auto& component : components) {
        auto* receiver = dynamic_cast<IHostMessageReceiver*>(component.get());
        if (!receiver || !component->IsAlive()) continue;
        try {
            taken = receiver->ReceiveHostMessage(method, argument) || taken;
        } catch (...) {
            taken = true;
            Log::Error(DescribeCurrentException(), component.get());
        }
    }
    if (!taken)
        Log::Warning("SendMessage: no receiver of " + std::string(method) + " on " + std::string(objectName));
    return taken;
}

}  // namespace kavo::platform
