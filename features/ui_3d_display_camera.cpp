/*
 * Switches a shown model's renderers between layer 0 and the display layer through one walk over
 * the subtree, which the setters and the enable and disable hooks share. The record works apart
 * from that: it saves one renderer's state on initialising and writes it back when destroyed.
 */
#include "features/ui_3d_display_camera.h"

#include "platform/document/field_codecs.h"
#include "platform/scene/scene_graph.h"

namespace kavo {

using platform::Handle;
using platform::SceneObject;

void SetRendererLayers(SceneObject& node, int layer) {
    for (const auto& r : node.GetComponentsInChildren<platform::render::Renderer>(true))
        if (r) r->GetSceneObject()->SetLayer(layer);
}

void UI3DDisplayCamera::SetShowObject(const Handle<SceneObject>& value) {
    // Setting the same model again skips this reset but still runs the setup below, so renderers
    // added since then join the layer.
    if (SceneObject* previous = m_ShowObject.Get(); previous && !(m_ShowObject == value))
        SetRendererLayers(*previous, 0);
    // Stored before the setup, which returns early while no model is held.
    m_ShowObject = value;
    if (SceneObject* model = m_ShowObject.Get()) SetupRenderer(*model);
}

void UI3DDisplayCamera::SetShowLayer(int layer) {
    if (layer == m_ShowLayer) return;
    m_ShowLayer = layer;
    if (SceneObject* model = m_ShowObject.Get()) SetupRenderer(*model);
}

void UI3DDisplayCamera::SetupRenderer(SceneObject& node) {
    if (!m_ShowObject) return;
    SetRendererLayers(node, m_ShowLayer);
}

void UI3DDisplayCamera::OnEnable() {
    if (SceneObject* model = m_ShowObject.Get()) SetupRenderer(*model);
}

void UI3DDisplayCamera::OnDisable() {
    if (SceneObject* model = m_ShowObject.Get()) SetRendererLayers(*model, 0);
}

void UI3DDisplayCamera::DescribeFields(platform::FieldList<UI3DDisplayCamera>& f) {
    f.Field("m_ShowLayer", &UI3DDisplayCamera::m_ShowLayer);
}

void UI3DDisplayRecord::Initialize(const Handle<platform::render::Renderer>& renderer,
                                   const Handle<UI3DDisplayCamera>& camera) {
    m_AttachRenderer = renderer;
    m_ShowCamera = camera;
    if (auto* r = renderer.Get()) {
        m_Layer = r->GetSceneObject()->Layer();
        m_Visible = r->Enabled();
    }
}

void UI3DDisplayRecord::OnTransformParentChanged() {
    UI3DDisplayCamera* camera = m_ShowCamera.Get();
    // Destroying the record is what triggers the restore in OnDestroy; a camera that is gone
    // counts as having left.
    if (!camera || !GetSceneObject()->IsChildOf(*camera->GetSceneObject())) platform::Destroy(this);
}

void UI3DDisplayRecord::OnDestroy() {
    if (auto* r = m_AttachRenderer.Get()) r->SetEnabled(m_Visible);
    // The layer was read from the renderer's object but goes back on the record's own, so both
    // must sit on one object.
    GetSceneObject()->SetLayer(m_Layer);
}

KAVO_COMPONENT(UI3DDisplayCamera, platform::Behaviour);
KAVO_COMPONENT(UI3DDisplayRecord, platform::Behaviour);

}  // namespace kavo
