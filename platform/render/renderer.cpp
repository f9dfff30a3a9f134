/*
 * Decides whether a camera sees a renderer, from its enabled state and its object's layer, and
 * registers the renderer components.
 */
#include "platform/render/renderer.h"

#include "platform/document/field_codecs.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_object.h"

namespace kavo::platform::render {

bool Renderer::IsVisibleTo(const Camera& camera) const {
    if (!IsActiveAndEnabled()) return false;
    const int layer = GetSceneObject()->Layer();
    // Moves the layer's bit down to bit 0. With mask 32, layer 5 gives 1 and is visible; layer 4
    // gives 2, whose low bit is 0, and is not.
    return (static_cast<unsigned>(camera.CullingMask()) >> layer & 1u) != 0;
}

void Renderer::DescribeFields(FieldList<Renderer>& f) {
    f.Field("shadowCastingMode", &Renderer::m_shadowCastingMode)
        .Field("receiveShadows", &Renderer::m_receiveShadows);
}

KAVO_ENUM(ShadowCastingMode, Off, On, TwoSided, ShadowsOnly);
KAVO_COMPONENT(Renderer, Behaviour);
KAVO_COMPONENT(MeshRenderer, Renderer);
KAVO_COMPONENT(SkinnedMeshRenderer, Renderer);

}  // namespace kavo::platform::render
