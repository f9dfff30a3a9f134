#include "panels/ui_base.h"

namespace kavo {

bool UIBase::ActiveSelf() const {
    const platform::SceneObject* owner = OwnerSceneObject.Get();
    return owner && owner->ActiveSelf();
}

KAVO_TYPE(UIBase);

}  // namespace kavo
