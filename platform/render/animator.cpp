/*
 * Names the animator's speed and culling mode in its field list; the start count is left out of
 * it.
 */
#include "platform/render/animator.h"

#include "platform/document/field_codecs.h"

namespace kavo::platform::render {

void Animator::DescribeFields(FieldList<Animator>& f) {
    f.Field("speed", &Animator::m_speed).Field("cullingMode", &Animator::m_cullingMode);
}

KAVO_ENUM(AnimatorCullingMode, AlwaysAnimate, CullUpdateTransforms, CullCompletely);
KAVO_COMPONENT(Animator, Behaviour);

}  // namespace kavo::platform::render
