// Engine objects that are not scene objects (assets, materials, textures made at run time): hide flags and
// destruction. Destroy marks the object destroyed at once (handles read absent from then on); what owns
// its memory lets go of it as usual.
#pragma once

#include <string>

#include "platform/core/engine_object.h"
#include "platform/scene/hide_flags.h"

namespace kavo::platform {

class RuntimeObject : public EngineObject {
  public:
    RuntimeObject() = default;
    explicit RuntimeObject(std::string name) : EngineObject(std::move(name)) {}

    HideFlags GetHideFlags() const { return m_hideFlags; }
    void SetHideFlags(HideFlags flags) { m_hideFlags = flags; }
    // Destroys the object now; again is a no-op.
    void Destroy() { MarkDestroyed(); }

  private:
    HideFlags m_hideFlags = HideFlags::None;
};

}  // namespace kavo::platform
