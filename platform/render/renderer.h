// Renderers: what a camera would draw on an object (a mesh, or a mesh skinned to bones). They record their
// state only: enabled, shadow casting and receiving, the material. A camera draws a renderer when the
// renderer's object layer is in its culling mask (Camera::CullingMask); Renderer::IsVisibleTo answers that.
#pragma once

#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"

namespace kavo::platform::render {

class Camera;

// The engine's shadow-casting modes and their numbers.
enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

class Renderer : public Behaviour {
  public:
    ShadowCastingMode GetShadowCastingMode() const { return m_shadowCastingMode; }
    void SetShadowCastingMode(ShadowCastingMode mode) { m_shadowCastingMode = mode; }
    bool ReceiveShadows() const { return m_receiveShadows; }
    void SetReceiveShadows(bool value) { m_receiveShadows = value; }
    Material* SharedMaterial() const { return m_sharedMaterial.Get(); }
    void SetSharedMaterial(const Handle<Material>& material) { m_sharedMaterial = material; }
    // Enabled, on an active object whose layer `camera` culls in.
    bool IsVisibleTo(const Camera& camera) const;

    static void DescribeFields(FieldList<Renderer>& f);

  protected:
    Renderer() = default;

  private:
    ShadowCastingMode m_shadowCastingMode = ShadowCastingMode::On;
    bool m_receiveShadows = true;
    Handle<Material> m_sharedMaterial;
};

class MeshRenderer final : public Renderer {};

class SkinnedMeshRenderer final : public Renderer {};

}  // namespace kavo::platform::render
