// Animators, as recording components: a speed, a culling mode and how often the animator was (re)started.
// Nothing is animated. The engine restarts an animator's state machine each time it is enabled on an active
// object (an object deactivated and activated again starts over): StartCount() counts that.
#pragma once

#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo::platform::render {

// The engine's culling modes, with their numbers.
enum class AnimatorCullingMode { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 };

class Animator final : public Behaviour {
  public:
    float Speed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    AnimatorCullingMode CullingMode() const { return m_cullingMode; }
    void SetCullingMode(AnimatorCullingMode mode) { m_cullingMode = mode; }
    int StartCount() const { return m_startCount; }

    void OnEnable() override { ++m_startCount; }

    static void DescribeFields(FieldList<Animator>& f);

  private:
    float m_speed = 1;
    AnimatorCullingMode m_cullingMode = AnimatorCullingMode::CullUpdateTransforms;
    int m_startCount = 0;
};

}  // namespace kavo::platform::render
