// The find-or-create rule of the start-up code's scene components (HotResMgr, PreLocalizeTextManager).
#pragma once

#include <memory>
#include <string>

#include "platform/core/engine_object.h"
#include "platform/scene/scene_graph.h"

namespace kavo::detail {

// The component held by `slot` while it lives; otherwise the first T of the loaded scenes (active objects,
// the keep-across-loads scene included), or else a new root object `objectName` carrying a new T. `slot`
// then holds the result and `resolved` is set to true.
template <class T>
platform::Handle<T> FindOrCreateSceneComponent(platform::Handle<T>& slot, const std::string& objectName,
                                               bool& resolved) {
    resolved = false;
    if (slot) return slot;
    auto found = platform::CurrentScenes().FindObjectOfType<T>();
    if (!found) found = platform::SceneObject::Create(objectName)->template AddComponent<T>();
    slot = found;
    resolved = true;
    return found;
}

}  // namespace kavo::detail
