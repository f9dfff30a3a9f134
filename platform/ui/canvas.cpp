/*
 * Fits root canvases to the screen or to a camera's view, and tracks the enabled canvases of a
 * world. Canvases enter the registry on enable and leave on disable, and root lookups search only
 * that list, so a disabled canvas does not count as an ancestor. Layout always precedes the
 * rebuilds, which then work with the new sizes.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/document/field_codecs.h"
#include "platform/engine/mathf.h"
#include "platform/layout/canvas_update_registry.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/screen.h"

namespace kavo::platform::ui {

void Canvas::SetRenderMode(RenderMode mode) {
    m_renderMode = mode;
    if (IsActiveAndEnabled()) LayOut();
}

void Canvas::SetWorldCamera(const Handle<render::Camera>& camera) {
    m_worldCamera = camera;
    if (IsActiveAndEnabled()) LayOut();
}

void Canvas::SetPlaneDistance(float distance) {
    m_planeDistance = distance;
    if (IsActiveAndEnabled()) LayOut();
}

void Canvas::SetScaleFactor(float factor) {
    // LayOut divides by this factor, so zero, negative, infinite and NaN values become 1.
    m_scaleFactor = std::isfinite(factor) && factor > 0 ? factor : 1.0f;
    if (IsActiveAndEnabled()) LayOut();
}

bool Canvas::IsRootCanvas() const {
    // The search starts at the parent, since this canvas would otherwise find itself.
    const SceneObject* parent = GetSceneObject()->Parent();
    return !parent || !CanvasRegistry::Current().RootCanvasOf(*parent);
}

Canvas* Canvas::RootCanvas() {
    const SceneObject* parent = GetSceneObject()->Parent();
    Canvas* above = parent ? CanvasRegistry::Current().RootCanvasOf(*parent) : nullptr;
    return above ? above : this;
}

bool Canvas::CameraFramesCanvas() const {
    const render::Camera* camera = m_worldCamera.Get();
    if (!camera || !camera->IsActiveAndEnabled()) return false;
    const SceneObject* own = GetSceneObject();
    // Climbs from the camera looking for this canvas's object. Placing the canvas would move a
    // camera below it, and the placement would chase itself.
    for (const SceneObject* o = camera->GetSceneObject(); o; o = o->Parent())
        if (o == own) return false;
    return true;
}

// A camera-mode canvas without a usable camera gives null and so counts as an overlay, while a
// world-space one falls back to the main camera.
render::Camera* Canvas::EventCamera() const {
    switch (m_renderMode) {
        case RenderMode::ScreenSpaceCamera:
            return CameraFramesCanvas() ? m_worldCamera.Get() : nullptr;
        case RenderMode::WorldSpace: {
            render::Camera* camera = m_worldCamera.Get();
            if (camera && camera->IsActiveAndEnabled()) return camera;
            return render::Camera::Main();
        }
        case RenderMode::ScreenSpaceOverlay:
        default:
            return nullptr;
    }
}

void Canvas::LayOut() {
    if (m_renderMode == RenderMode::WorldSpace || !IsRootCanvas()) return;
    RectTransform* rt = GetSceneObject()->GetRectTransform();
    if (!rt) return;
    // Found, not made: a scaler disabled while its world is torn down may ask for a layout.
    const Screen* current = World::Current().FindService<Screen>();
    const Screen defaults;
    const Screen& screen = current ? *current : defaults;
    const Vector2 pixels{static_cast<float>(screen.Width()), static_cast<float>(screen.Height())};
    if (auto scaler = GetComponent<CanvasScaler>(); scaler && scaler->IsActiveAndEnabled()) {
        const float f = scaler->ScaleFactorFor(pixels);
        // An enabled scaler overwrites the stored factor at every layout, including one set by
        // hand.
        m_scaleFactor = std::isfinite(f) && f > 0 ? f : 1.0f;
    }
    // A 1920 by 1080 screen at factor 2 gives a rect of 960 by 540, which the scale of 2 below
    // brings back to full size.
    const Vector2 size = pixels / m_scaleFactor;
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(size);

    // The overlay placement is the default; it stands when the camera cannot frame the canvas.
    Vector3 position{pixels.x * 0.5f, pixels.y * 0.5f, 0};
    Quaternion rotation = Quaternion::identity();
    float scale = m_scaleFactor;
    if (m_renderMode == RenderMode::ScreenSpaceCamera && CameraFramesCanvas()) {
        const render::Camera& camera = *m_worldCamera;
        const Transform& ct = camera.GetTransform();
        rotation = ct.Rotation();
        position = ct.Position() + rotation * Vector3{0, 0, m_planeDistance};
        // Height of the view at the plane. An orthographic size of 5 gives 10; a 60 degree field
        // of view at distance 100 gives about 115.5. Only the height sets the scale.
        const float viewHeight =
            camera.Orthographic()
                ? camera.OrthographicSize() * 2
                : 2 * m_planeDistance * std::tan(camera.FieldOfView() * 0.5f * Mathf::Deg2Rad);
        scale = viewHeight / size.y;
    }
    Transform& t = GetTransform();
    t.SetPosition(position);
    t.SetRotation(rotation);
    Vector3 parentScale = Vector3::one();
    if (const Transform* parent = t.Parent()) parentScale = parent->LossyScale();
    // The wanted scale is a world scale, so the parent's is divided out: 1 under a parent at 2
    // becomes 0.5. An axis the parent scales to 0 is left undivided to avoid infinity.
    auto divide = [](float s, float p) { return p != 0 ? s / p : s; };
    t.SetLocalScale(
        {divide(scale, parentScale.x), divide(scale, parentScale.y), divide(scale, parentScale.z)});
}

void Canvas::ForceUpdateCanvases() {
    if (auto* registry = World::Current().FindService<CanvasRegistry>()) registry->UpdateRootCanvases();
    layout::CanvasUpdateRegistry::ForceUpdateCanvases();
}

void CanvasRegistry::RunStage(WorldStage) {
    UpdateRootCanvases();
    layout::CanvasUpdateRegistry::ForceUpdateCanvases();
}

void Canvas::OnEnable() {
    CanvasRegistry::Current().m_canvases.push_back(this);
    LayOut();
}

void Canvas::OnDisable() {
    // The registry holds raw pointers, so a canvas must be taken out here before it is destroyed.
    // The lookup does not create a registry just to remove from it.
    if (auto* registry = World::Current().FindService<CanvasRegistry>()) {
        auto& list = registry->m_canvases;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void Canvas::DescribeFields(FieldList<Canvas>& f) {
    f.Field("renderMode", &Canvas::m_renderMode)
        .Field("worldCamera", &Canvas::m_worldCamera)
        .Field("planeDistance", &Canvas::m_planeDistance)
        .Field("sortingOrder", &Canvas::m_sortingOrder)
        .Field("scaleFactor", &Canvas::m_scaleFactor)
        .Field("referencePixelsPerUnit", &Canvas::m_referencePixelsPerUnit);
}

void CanvasRenderer::DescribeFields(FieldList<CanvasRenderer>& f) {
    f.Field("cullTransparentMesh", &CanvasRenderer::m_cullTransparentMesh);
}

void CanvasRegistry::UpdateRootCanvases() {
    // By index: a canvas's layout does not enable or disable canvases.
    for (size_t i = 0; i < m_canvases.size(); ++i)
        m_canvases[i]->LayOut();
}

Canvas* CanvasRegistry::CanvasOn(const SceneObject& o) const {
    // The registry holds exactly the canvases that are enabled on active objects; there are few.
    for (Canvas* c : m_canvases)
        if (c->GetSceneObject() == &o) return c;
    return nullptr;
}

Canvas* CanvasRegistry::RootCanvasOf(const SceneObject& o) const {
    if (m_canvases.empty()) return nullptr;
    Canvas* root = nullptr;
    // Keeps overwriting the result on the way up, so the outermost canvas wins: with canvases on a
    // grandparent and on the object itself, the grandparent's is returned.
    for (const SceneObject* a = &o; a; a = a->Parent())
        if (Canvas* c = CanvasOn(*a)) root = c;
    return root;
}

// Overlay status comes first, so an overlay at order 0 is in front of a camera canvas at order 10.
// It is judged by the event camera, not the mode, which matches how the canvas was laid out. Equal
// keys give false both ways, leaving ties to the caller.
bool CanvasRegistry::InFront(const Canvas& a, const Canvas& b) {
    const bool overlayA = a.EventCamera() == nullptr;
    const bool overlayB = b.EventCamera() == nullptr;
    if (overlayA != overlayB) return overlayA;
    if (!overlayA) {
        const float da = a.EventCamera()->Depth();
        const float db = b.EventCamera()->Depth();
        if (da != db) return da > db;
    }
    return a.SortingOrder() > b.SortingOrder();
}

KAVO_ENUM(RenderMode, ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace);
KAVO_COMPONENT(Canvas, Behaviour);
KAVO_COMPONENT(CanvasRenderer, Component);

}  // namespace kavo::platform::ui
