/*
 * Carries a host's text message into the scene: finds the target by name, then offers the message
 * to its components that implement IHostMessageReceiver.
 */
#include "platform/android/host_messages.h"

#include <memory>
#include <vector>

#include "platform/core/errors.h"
#include "platform/engine/log.h"
#include "platform/scene/scene_graph.h"

namespace kavo::platform {

bool SendHostMessage(std::string_view objectName, std::string_view method, const std::string& argument) {
    Handle<SceneObject> target = CurrentScenes().FindObject(objectName);
    if (!target) {
        Log::Warning("SendMessage: object " + std::string(objectName) + " not found!");
        return false;
    }
    bool taken = false;
    // A snapshot: a receiver may add or remove components while it runs.
    const auto list = target->Components();
    const std::vector<Handle<Component>> components(list.begin(), list.end());
    for (const auto& handle : components) {
        Component* component = handle.Get();
        // The cast of a null pointer is null, so an empty handle is skipped like a component that
        // is no receiver.
        auto* receiver = dynamic_cast<IHostMessageReceiver*>(component);
        if (!receiver) continue;
        try {
            // The call stands left of ||; on the right it would be skipped once an earlier
            // receiver had taken the message.
            taken = receiver->ReceiveHostMessage(method, argument) || taken;
        } catch (...) {
            // A receiver that threw did get the message, so the "no receiver" warning must not
            // follow.
            taken = true;
            Log::Error(DescribeCurrentException(), component);
        }
    }
    if (!taken)
        Log::Warning("SendMessage: no receiver of " + std::string(method) + " on " + std::string(objectName));
    return taken;
}

}  // namespace kavo::platform
