// The scene graph's types in the type registry, so that documents and tools find them by name.
#include "platform/core/type_registry.h"
#include "platform/scene/hide_flags.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace kavo::platform {

KAVO_TYPE(SceneObject, EngineObject);
KAVO_TYPE(Component, EngineObject);
KAVO_TYPE(Behaviour, Component);
KAVO_TYPE(Transform, Component);
KAVO_TYPE(RectTransform, Transform);
KAVO_FLAGS(HideFlags, None, HideInHierarchy, HideInInspector, DontSaveInEditor, NotEditable, DontSaveInBuild,
           DontUnloadUnusedAsset, DontSave, HideAndDontSave);

}  // namespace kavo::platform
