/*
 * Keeps each enabled graphic in its world's registry and turns change requests into one deferred
 * rebuild. Setters raise a counter and queue the graphic's rebuild element; the canvas update
 * later calls that element, which refills the mesh and takes the material only where the counters
 * ask for it. Enabling registers the graphic and requests everything, while disabling or
 * destroying it takes it out of both registry and queue. The raycast test is separate and walks up
 * the ancestors on demand.
 */
#include "platform/ui/graphic.h"

#include "platform/document/field_codecs.h"
#include "platform/layout/layout_rebuilder.h"
#include "platform/render/material.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system/event_system.h"

namespace kavo::platform::ui {

namespace {
// Must equal the initial value of m_registryIndex in the header, or a new graphic would count as
// already registered.
constexpr size_t kUnregistered = static_cast<size_t>(-1);

// The material of graphics without one; made once, kept for the process (like a built-in resource).
render::Material& DefaultMaterial() {
    // The owning pointer is itself on the heap and is not deleted, so static destruction at exit
    // cannot free the material while graphics still hold its address.
    static auto* material = [] {
        auto* m = new std::shared_ptr<render::Material>(std::make_shared<render::Material>("UI/Default"));
        return m;
    }();
    return **material;
}
}  // namespace

// Keeps the invariant that a graphic's index is its position in the vector, which Remove relies
// on. Adding twice has no effect.
void GraphicRegistry::Add(Graphic& g) {
    if (g.m_registryIndex != kUnregistered) return;
    g.m_registryIndex = m_graphics.size();
    m_graphics.push_back(&g);
}

// Removes in constant time by moving the last entry into the gap: taking B out of A, B, C, D
// leaves A, D, C. The slot must hold this very graphic, so a registry it is not in stays
// untouched.
void GraphicRegistry::Remove(Graphic& g) {
    const size_t i = g.m_registryIndex;
    if (i == kUnregistered || i >= m_graphics.size() || m_graphics[i] != &g) return;
    m_graphics[i] = m_graphics.back();
    m_graphics[i]->m_registryIndex = i;
    m_graphics.pop_back();
    // Comes last because, when the graphic is itself the last entry, the move above has just
    // written its index again.
    g.m_registryIndex = kUnregistered;
}

Graphic::~Graphic() {
    // The queue refers to a member of this object, so the entry has to go before the member does.
    // A graphic that was already disabled has left the registry and stops at the next check.
    layout::CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(m_rebuildElement);
    if (m_registryIndex == kUnregistered) return;
    if (auto* registry = World::Current().FindService<GraphicRegistry>()) registry->Remove(*this);
    // The group above closes the gap.
    layout::LayoutRebuilder::MarkLayoutOf(*this, false);
}

void Graphic::SetColor(kavo::Color color) {
    if (color == m_color) return;
    m_color = color;
    SetVerticesDirty();
}

render::Material* Graphic::GetMaterial() const {
    return m_material.Get();
}

void Graphic::SetMaterial(const Handle<render::Material>& material) {
    if (material == m_material) return;
    m_material = material;
    SetMaterialDirty();
}

render::Material* Graphic::MaterialOrDefault() const {
    render::Material* m = GetMaterial();
    return m ? m : &DefaultMaterial();
}

// Each modifier receives the previous one's result: with modifiers A then B, the outcome is B
// applied to A's material. The graphic is one of the components walked, so a MaskableGraphic gets
// its own turn.
render::Material* Graphic::MaterialForRendering() {
    render::Material* material = MaterialOrDefault();
    const SceneObject* owner = GetSceneObject();
    if (!owner) return material;
    for (size_t i = 0; i < owner->Components().size(); ++i) {
        Component& c = *owner->Components()[i];
        if (!c.IsActiveAndEnabled()) continue;
        if (auto* modifier = dynamic_cast<IMaterialModifier*>(&c))
            material = modifier->GetModifiedMaterial(material);
    }
    return material;
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

// Marks the layout but does not queue the graphic itself; only vertices and material requests do
// that.
void Graphic::SetLayoutDirty() {
    ++m_layoutDirty;
    layout::LayoutRebuilder::MarkLayoutOf(*this, true);
}

void Graphic::Rebuild() {
    if (m_verticesDirty > 0) {
        m_mesh.Clear();
        OnPopulateMesh(m_mesh);
    }
    if (m_materialDirty > 0) m_renderedMaterial = MaterialForRendering();
    // Cleared after the work, so requests raised while the mesh is filled or the material modified
    // are cleared too.
    m_layoutDirty = m_verticesDirty = m_materialDirty = 0;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    const SceneObject* owner = GetSceneObject();
    const RectTransform* rt = owner ? owner->GetRectTransform() : nullptr;
    if (!rt) return;
    const Rect r = rt->GetRect();
    // Corners run clockwise from the bottom left: a rect at -50, -25 sized 100 by 50 gives (-50,
    // -25), (-50, 25), (50, 25), (50, -25). The two triangles share the diagonal from 0 to 2 and
    // wind the same way.
    vh.AddVert({r.x, r.y, 0}, m_color);
    vh.AddVert({r.x, r.y + r.height, 0}, m_color);
    vh.AddVert({r.x + r.width, r.y + r.height, 0}, m_color);
    vh.AddVert({r.x + r.width, r.y, 0}, m_color);
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

bool Graphic::PassesRaycastFilters(Vector2 screenPoint, render::Camera* eventCamera) const {
    // Lasts for the whole walk up. Once a group ignores its parents, later groups are skipped, but
    // other kinds of filter are still asked. The group that sets it is still asked itself.
    bool ignoreParentGroups = false;
    for (const SceneObject* o = GetSceneObject(); o; o = o->Parent()) {
        for (size_t i = 0; i < o->Components().size(); ++i) {
            const Component& c = *o->Components()[i];
            const auto* filter = dynamic_cast<const ICanvasRaycastFilter*>(&c);
            if (!filter || !c.IsActiveAndEnabled()) continue;
            if (const auto* group = dynamic_cast<const CanvasGroup*>(&c)) {
                if (ignoreParentGroups) continue;
                ignoreParentGroups = group->IgnoreParentGroups();
            }
            if (!filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
        }
    }
    return true;
}

void Graphic::OnEnable() {
    // A world that shows graphics takes input.
    EventSystem::Current();
    GraphicRegistry::Current().Add(*this);
    // Requests made while disabled were counted but not queued, so everything is requested anew.
    SetAllDirty();
}

void Graphic::OnDisable() {
    if (auto* registry = World::Current().FindService<GraphicRegistry>()) registry->Remove(*this);
    layout::CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(m_rebuildElement);
}

void Graphic::QueueRebuild() {
    if (IsActiveAndEnabled())
        layout::CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(m_rebuildElement);
}

void Graphic::RebuildElement::Rebuild(layout::CanvasUpdate executing) {
    // Calls for other stages of the update have no effect.
    if (executing == layout::CanvasUpdate::PreRender) m_graphic.Rebuild();
}

Transform* Graphic::RebuildElement::GetTransform() const {
    // The qualified call picks the component's accessor; a graphic that is no longer alive yields
    // null.
    return m_graphic.IsAlive() ? &m_graphic.Component::GetTransform() : nullptr;
}

// The accessors of raycastTarget are virtual, so calling them through these member pointers still
// reaches a subclass's override.
void Graphic::DescribeFields(FieldList<Graphic>& f) {
    f.Field("color", &Graphic::m_color)
        .Access(&Graphic::GetColor, &Graphic::SetColor)
        .Field("raycastTarget", &Graphic::m_raycastTarget)
        .Access(&Graphic::RaycastTarget, &Graphic::SetRaycastTarget);
}

void MaskableGraphic::SetMaskable(bool value) {
    if (value == m_maskable) return;
    m_maskable = value;
    SetMaterialDirty();
}

void MaskableGraphic::DescribeFields(FieldList<MaskableGraphic>& f) {
    f.Field("maskable", &MaskableGraphic::m_maskable)
        .Access(&MaskableGraphic::Maskable, &MaskableGraphic::SetMaskable);
}

KAVO_COMPONENT(Graphic, Behaviour);
KAVO_COMPONENT(MaskableGraphic, Graphic, IMaterialModifier);

}  // namespace kavo::platform::ui
