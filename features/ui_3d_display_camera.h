// The layer keeper on a 3D display's show camera: the renderers of the shown model (inactive ones and the
// model's own included) are put on the display layer while the model is shown and the component enabled,
// and back on layer 0 when the model changes or the component is disabled.
//
// UI3DDisplayRecord restores one renderer's layer and enabled flag when it is destroyed, and destroys
// itself when its object leaves the camera's subtree. The display never attaches one.
#pragma once

#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/render/renderer.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

namespace kavo {

class UI3DDisplayCamera : public platform::Behaviour {
  public:
    platform::SceneObject* ShowObject() const { return m_ShowObject.Get(); }
    void SetShowObject(const platform::Handle<platform::SceneObject>& value);
    int ShowLayer() const { return m_ShowLayer; }
    void SetShowLayer(int layer);
    // With a model: every renderer under `node` (its own included, inactive ones too) onto the layer.
    void SetupRenderer(platform::SceneObject& node);

    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(platform::FieldList<UI3DDisplayCamera>& f);

  private:
    platform::Handle<platform::SceneObject> m_ShowObject;
    int m_ShowLayer = 0;
};

class UI3DDisplayRecord : public platform::Behaviour {
  public:
    void Initialize(const platform::Handle<platform::render::Renderer>& renderer,
                    const platform::Handle<UI3DDisplayCamera>& camera);
    int Layer() const { return m_Layer; }
    bool Visible() const { return m_Visible; }

    void OnTransformParentChanged() override;
    void OnDestroy() override;

  private:
    int m_Layer = 0;
    bool m_Visible = false;
    platform::Handle<platform::render::Renderer> m_AttachRenderer;
    platform::Handle<UI3DDisplayCamera> m_ShowCamera;
};

// Every renderer under `node` (its own and inactive ones included) gets its object on `layer`.
void SetRendererLayers(platform::SceneObject& node, int layer);

}  // namespace kavo
