/*
 * Shows a scene object inside the interface by rendering it with a dedicated camera into a
 * temporary texture on a RawImage. Show runs three steps in order: NewTexture rents the target,
 * Place parents and poses the model, and SetupCamera copies the reference camera's settings.
 * OnEnable and OnDisable rent and return the texture while the model stays assigned. Pointer
 * events are converted from screen to texture pixels and cast as a ray into the displayed layer,
 * to rotate models or report clicks. In multiple-target mode, a hit is resolved to one of the
 * registered objects.
 */
#include "features/ui_3d_display.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "panels/panel_mgr.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/numbers.h"
#include "platform/document/field_codecs.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/render/animator.h"
#include "platform/runtime/host.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system/pointer_event_data.h"
#include "platform/ui/rect_transform_utility.h"

namespace kavo {

using platform::Handle;
using platform::Log;
using platform::SceneObject;
using platform::Transform;
using platform::render::Camera;
using platform::render::RenderTexture;

// Shared by all displays; Awake derives each one's vertical offset from it.
int UI3DDisplay::g_DisPlayUIIndex = 0;

// Restarts the offset sequence, so the next display to wake gets 100 again.
struct UI3DDisplayState {
    static void Reset() { UI3DDisplay::g_DisPlayUIIndex = 0; }
};

namespace {

const platform::HostRegistration kDisplayIndex({"ui 3d display", {}, nullptr, [] {
                                                    UI3DDisplayState::Reset();
                                                }});

// Animators on the node and its direct children keep animating when no camera sees them.
void AlwaysAnimate(SceneObject& node) {
    if (auto a = node.GetComponent<platform::render::Animator>())
        a->SetCullingMode(platform::render::AnimatorCullingMode::AlwaysAnimate);
    const auto children = node.Children();
    for (size_t i = 0; i < children.size(); ++i)
        if (auto a = children[i]->GetComponent<platform::render::Animator>())
            a->SetCullingMode(platform::render::AnimatorCullingMode::AlwaysAnimate);
}

// The fit root's scale on one axis: the display's over the world's, or 1 where the world's is (nearly) 0.
float FitAxis(float displayScale, float worldScale, bool& degenerate) {
    // Guards the division below. The flag is only ever set here, so one variable can collect the
    // result of all three axes.
    if (std::fabs(worldScale) < 1e-6f) {
        degenerate = true;
        return 1;
    }
    // A display scale of 1 under a world scale of 0.01 gives 100, which cancels the ancestors'
    // shrinking.
    return displayScale / worldScale;
}

}  // namespace

Quaternion UI3DDisplay::ShowRotation(float dragDegrees) const {
    // With no drag the second factor is the identity, and the result is just the configured Euler
    // rotation.
    const Quaternion r = Quaternion::Euler(m_ShowRotation);
    return r * Quaternion::AngleAxis(dragDegrees, r * Vector3::up());
}

void UI3DDisplay::Awake() {
    if (!m_ShowImage) {
        m_ShowImage = GetComponent<platform::ui::RawImage>();
        // Without a model there is nothing to draw, so image and camera stay off until Show or
        // OnEnable switches them on.
        if (m_ShowImage && !m_ShowObject) m_ShowImage->SetEnabled(false);
    }
    if (Camera* camera = m_ShowCamera.Get()) {
        if (!m_ShowObject) camera->SetEnabled(false);
        m_ShowCameraCtrl = camera->GetSceneObject()->GetOrAddComponent<UI3DDisplayCamera>();
        // Remembered because SetupCamera moves this camera; it is the base position when the show
        // camera also serves as the reference.
        m_ShowCameraDefPos = camera->GetTransform().LocalPosition();
    } else {
        Log::Error(GetSceneObject()->Name() +
                       " ShowCamera == null 这是不允许的 请检查 建议直接使用默认预制 不要自己修改",
                   this);
    }
    // Spaces the displays' models 100 units apart so they do not overlap in the scene. The first
    // gets 100, the 22nd gets 2200 and resets the counter, and the 23rd starts at 100 again.
    ++g_DisPlayUIIndex;
    const float y = static_cast<float>(g_DisPlayUIIndex) * 100.0f;
    if (y >= 2147) g_DisPlayUIIndex = 0;
    m_ModelGlobalOffset = {0, y, 0};
    if (m_MultipleTargetMode) PrepareMultipleTargets();
}

void UI3DDisplay::Start() {
    // Shows a model and camera already assigned in the serialized fields; in multiple-target mode
    // nothing is shown from here.
    if (!m_MultipleTargetMode && m_ShowObject && m_LookCamera) Show(m_ShowObject.Get(), m_LookCamera.Get());
}

void UI3DDisplay::Update() {
    Camera* show = m_ShowCamera.Get();
    Camera* look = m_LookCamera.Get();
    // With m_AutoSync on, the show camera follows the reference camera every frame. The
    // reference's own object may be inactive, as SetupCamera leaves it; its transform is still
    // read.
    if (!show || !look || !m_AutoSync) return;
    Transform& t = show->GetTransform();
    t.SetPosition(look->GetTransform().Position());
    t.SetRotation(look->GetTransform().Rotation());
}

void UI3DDisplay::OnEnable() {
    // Rents a texture only when a model is assigned and none is held, which is the state OnDisable
    // leaves behind. Renting over a held one would lose the only handle to it.
    if (!m_ShowObject || m_ShowTexture) return;
    m_ShowTexture = RenderTexture::GetTemporary(m_ResolutionX, m_ResolutionY, m_RenderTextureDepthBuffer);
    if (auto* image = m_ShowImage.Get()) {
        image->SetTexture(m_ShowTexture);
        image->SetEnabled(true);
    }
    if (Camera* camera = m_ShowCamera.Get()) {
        camera->SetTargetTexture(m_ShowTexture);
        camera->SetEnabled(true);
    }
}

void UI3DDisplay::OnDisable() {
    if (!m_ShowTexture) return;
    // Returns the texture while the display is hidden. The model stays assigned, so OnEnable can
    // pick up where this left off.
    RenderTexture::ReleaseTemporary(m_ShowTexture);
    m_ShowTexture = nullptr;
    if (auto* image = m_ShowImage.Get()) {
        image->SetTexture(nullptr);
        image->SetEnabled(false);
    }
    if (Camera* camera = m_ShowCamera.Get()) {
        camera->SetTargetTexture(nullptr);
        camera->SetEnabled(false);
    }
}

void UI3DDisplay::OnDestroy() {
    // Skipped when OnDisable has already returned the texture, since the handle is null then; the
    // texture is released once.
    if (m_ShowTexture) {
        RenderTexture::ReleaseTemporary(m_ShowTexture);
        m_ShowTexture = nullptr;
        if (auto* image = m_ShowImage.Get()) image->SetTexture(nullptr);
        if (Camera* camera = m_ShowCamera.Get()) {
            camera->SetTargetTexture(nullptr);
            camera->SetEnabled(false);
        }
    }
    // The model may outlive this display, so its renderers get back the shadow mode that Place
    // changed.
    ShadowsOff();
    if (auto* ctrl = m_ShowCameraCtrl.Get()) ctrl->SetShowObject(nullptr);
}

// Both arguments are checked before anything changes, so a refused call leaves the current model,
// texture and camera as they were.
void UI3DDisplay::Show(SceneObject* showObject, Camera* lookCamera) {
    if (platform::IsAbsent(showObject)) {
        Log::Error("必须设置显示对象");
        return;
    }
    if (platform::IsAbsent(lookCamera)) {
        Log::Error("必须设置参考摄像机");
        return;
    }
    NewTexture();
    Place(*showObject);
    SetupCamera(*lookCamera);
}

void UI3DDisplay::NewTexture() {
    // The old texture goes back before a new one is rented, so repeated calls hold one at a time.
    if (m_ShowTexture) RenderTexture::ReleaseTemporary(m_ShowTexture);
    m_ShowTexture = RenderTexture::GetTemporary(m_ResolutionX, m_ResolutionY, m_RenderTextureDepthBuffer);
    m_ShowImage->SetTexture(m_ShowTexture);
    m_ShowCamera->SetTargetTexture(m_ShowTexture);
    m_ShowImage->SetEnabled(true);
}

// Hides the model before telling the recycle subscriber, which therefore receives it already
// inactive.
void UI3DDisplay::TakeOff(SceneObject& model) {
    model.SetActive(false);
    m_RecycleLastAction.Invoke(&model);
}

// Touches only the renderers that Place recorded; those were Off before, so Off is their original
// mode. Entries whose renderer is gone are skipped.
void UI3DDisplay::ShadowsOff() {
    for (const auto& r : m_RenderList)
        if (r) r->SetShadowCastingMode(platform::render::ShadowCastingMode::Off);
    m_RenderList.clear();
}

void UI3DDisplay::PoseAt(Transform& plane, const SceneObject& model) const {
    plane.SetPosition(model.GetTransform().Position());
    plane.SetRotation(model.GetTransform().Rotation());
}

void UI3DDisplay::Place(SceneObject& model) {
    // Showing the same model again skips the recycling, so it is not handed back while still in
    // use.
    if (SceneObject* current = m_ShowObject.Get(); current && current != &model) TakeOff(*current);
    model.SetActive(true);
    m_ShowObject = Handle<SceneObject>(&model);
    m_DragRotation = 0;
    // In multiple-target mode the drag target is chosen by OnPointerDown instead.
    m_DragTarge = m_MultipleTargetMode ? nullptr : m_ShowObject;

    Transform* parent = &GetTransform();
    if (Transform* root = m_FitScaleRoot.Get()) {
        // Resets an earlier fit first; otherwise the scale computed at the end would build on the
        // previous one.
        root->SetLocalScale(Vector3::one());
        parent = root;
    }
    model.GetTransform().SetParent(parent, true);

    // Covers a controller that Awake did not obtain or that has since gone. Without one the model
    // cannot be put on the display layer, so placing stops here.
    if (!m_ShowCameraCtrl) {
        if (Camera* camera = m_ShowCamera.Get()) {
            try {
                m_ShowCameraCtrl = camera->GetSceneObject()->GetOrAddComponent<UI3DDisplayCamera>();
            } catch (const InvalidOperationError&) {
                m_ShowCameraCtrl = nullptr;
            }
        }
        if (!m_ShowCameraCtrl) {
            Log::Error("必须有 UI3DDisplayCamera 组件 请检查");
            return;
        }
    }
    m_ShowCameraCtrl->SetShowLayer(m_ShowLayer);
    m_ShowCameraCtrl->SetShowObject(m_ShowObject);
    AlwaysAnimate(model);

    Transform& t = model.GetTransform();
    t.SetLocalRotation(ShowRotation(m_DragRotation));
    t.SetLocalScale(m_ShowScale);
    // The per-display offset comes on top of the configured one: on the third display, with y 300,
    // an offset of (0, 1, 0) puts the model at y 301.
    t.SetLocalPosition(m_ModelGlobalOffset + m_ShowOffset);

    if (Transform* plane = m_ReflectionPlane.Get()) PoseAt(*plane, model);
    // Restores the previous model's renderers even when no shadow plane is set, and empties the
    // list before the new model's are collected.
    ShadowsOff();
    if (Transform* plane = m_ShadowPlane.Get()) {
        for (const auto& r : model.GetComponentsInChildren<platform::render::SkinnedMeshRenderer>(true)) {
            // Only renderers whose shadows were off are switched on and recorded. One with another
            // mode keeps it, and ShadowsOff will not touch it later.
            if (!r || r->GetShadowCastingMode() != platform::render::ShadowCastingMode::Off) continue;
            r->SetShadowCastingMode(platform::render::ShadowCastingMode::On);
            m_RenderList.emplace_back(r);
        }
        PoseAt(*plane, model);
    }
    if (Transform* root = m_FitScaleRoot.Get()) {
        // The root's local scale is 1 at this point, so its world scale is what its ancestors
        // contribute; dividing the display's scale by it cancels them.
        const Vector3 world = root->LossyScale();
        const Vector3 display = GetTransform().LocalScale();
        bool degenerate = false;
        root->SetLocalScale({FitAxis(display.x, world.x, degenerate), FitAxis(display.y, world.y, degenerate),
                             FitAxis(display.z, world.z, degenerate)});
        if (degenerate)
            Log::Warning(Format("{0}: the fit root has no world scale on an axis; that axis stays at 1",
                                GetSceneObject()->Name()),
                         this);
    }
}

void UI3DDisplay::SetupCamera(Camera& look) {
    Camera& show = *m_ShowCamera;
    // Deactivated first and the show camera activated last, so when both are the same camera it
    // ends up active.
    look.GetSceneObject()->SetActive(false);
    show.SetOrthographic(look.Orthographic());
    show.SetOrthographicSize(look.OrthographicSize());
    show.SetFieldOfView(look.FieldOfView());
    show.SetNearClipPlane(look.NearClipPlane());
    show.SetFarClipPlane(look.FarClipPlane());
    show.SetClearFlags(platform::render::CameraClearFlags::SolidColor);
    // Without the reference colour the background is fully transparent, so the interface behind
    // the image shows through around the model.
    show.SetBackgroundColor(m_UseLookCameraColor ? look.BackgroundColor() : Color(0, 0, 0, 0));
    m_LookCamera = Handle<Camera>(&look);
    // One bit per layer: layer 5 gives 32. Masking with 31 keeps the shift within the width of the
    // integer.
    const int mask = static_cast<int>(1u << (static_cast<unsigned>(m_ShowLayer) & 31u));
    show.SetCullingMask(mask);
    if (auto* light = m_ShowLight.Get()) light->SetCullingMask(mask);
    // When the camera is its own reference, it is placed relative to its original position, so
    // repeated calls do not add up offsets. The copy below then assigns its own pose back to it.
    if (&look == &show) show.GetTransform().SetLocalPosition(m_ShowCameraDefPos + m_ModelGlobalOffset);
    show.GetTransform().SetPosition(look.GetTransform().Position());
    show.GetTransform().SetRotation(look.GetTransform().Rotation());
    show.SetEnabled(true);
    show.GetSceneObject()->SetActive(true);
}

// Takes the model off and notifies the recycle subscriber. The rented texture is kept until it is
// replaced or the display is disabled or destroyed.
void UI3DDisplay::ClearShow() {
    if (auto* ctrl = m_ShowCameraCtrl.Get()) ctrl->SetShowObject(nullptr);
    ShadowsOff();
    if (SceneObject* model = m_ShowObject.Get()) TakeOff(*model);
    m_ShowObject = nullptr;
}

void UI3DDisplay::ResetRotation() {
    m_DragRotation = 0;
    if (SceneObject* model = m_ShowObject.Get()) model->GetTransform().SetRotation(ShowRotation(0));
}

// Keeps the angle the user has dragged to and applies it on top of the new base rotation.
void UI3DDisplay::SetRotation(Vector3 rotation) {
    m_ShowRotation = rotation;
    if (SceneObject* model = m_ShowObject.Get())
        model->GetTransform().SetRotation(ShowRotation(m_DragRotation));
}

void UI3DDisplay::SetOffset(Vector3 offset) {
    m_ShowOffset = offset;
    // Adds the display's own offset again, so the model stays apart from those of other displays.
    if (SceneObject* model = m_ShowObject.Get())
        model->GetTransform().SetLocalPosition(m_ModelGlobalOffset + offset);
}

void UI3DDisplay::SetScale(Vector3 scale) {
    m_ShowScale = scale;
    if (SceneObject* model = m_ShowObject.Get()) model->GetTransform().SetLocalScale(scale);
}

void UI3DDisplay::ChangeResolution(Vector2 newResolution) {
    // Differences up to 0.01 on both axes count as unchanged, so a request of 512.005 against 512
    // does not rent a new texture.
    if (!(std::fabs(newResolution.x - static_cast<float>(m_ResolutionX)) > 0.01f) &&
        !(std::fabs(newResolution.y - static_cast<float>(m_ResolutionY)) > 0.01f))
        return;
    const auto width = NearestInteger<int>(newResolution.x);
    const auto height = NearestInteger<int>(newResolution.y);
    // Rejects sizes that do not convert to an integer or that round below 1, such as 0.4, before
    // the stored resolution is touched.
    if (!width || !height || *width < 1 || *height < 1) {
        Log::Error(
            Format("{0}: a render texture of {1} x {2} pixels is refused; the texture stays {3} x {4}",
                   GetSceneObject()->Name(), newResolution.x, newResolution.y, m_ResolutionX, m_ResolutionY),
            this);
        return;
    }
    m_ResolutionX = *width;
    m_ResolutionY = *height;
    NewTexture();
}

// ---- input ----

bool UI3DDisplay::Raycast(Vector2 screenPoint, platform::physics::RaycastHit& hitInfo) {
    // Cleared first, so a call that fails early does not leave the previous hit in the caller's
    // structure.
    hitInfo = {};
    platform::RectTransform* rect = GetSceneObject()->GetRectTransform();
    Camera* show = m_ShowCamera.Get();
    if (!rect || !show) return false;
    Vector2 local;
    if (!platform::ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, screenPoint,
                                                                                InterfaceCamera(), local))
        return false;
    const Rect r = rect->GetRect();
    // Moves the origin from the pivot to the rectangle's corner. In a rectangle 200 wide starting
    // at x = -100, local 0 becomes 100; with a texture 400 wide, the scaling below makes it pixel
    // 200.
    Vector2 pixel = local - Vector2{r.x, r.y};
    // From the rectangle's units to the texture's pixels.
    const platform::render::RenderTexture* texture = m_ShowTexture.Get();
    // The held texture's real size is used; the configured resolution stands in while none is
    // held.
    const float textureWidth = static_cast<float>(texture ? texture->Width() : m_ResolutionX);
    const float textureHeight = static_cast<float>(texture ? texture->Height() : m_ResolutionY);
    if (r.width > 0) pixel.x *= textureWidth / r.width;
    if (r.height > 0) pixel.y *= textureHeight / r.height;
    const Ray ray = show->ScreenPointToRay(pixel);
    // The same single-layer mask as the show camera's, so only colliders on the display layer can
    // be hit.
    const int mask = static_cast<int>(1u << (static_cast<unsigned>(m_ShowLayer) & 31u));
    return platform::physics::Physics::Raycast(ray, hitInfo, std::numeric_limits<float>::infinity(), mask);
}

Camera* UI3DDisplay::InterfaceCamera() {
    if (Camera* set = m_UICamera.Get()) return set;
    // On a canvas, the camera its pointer events came through: the panel manager's camera may not be the
    // one that frames the canvas (then the canvas draws as an overlay and taps are screen points).
    if (auto canvas = GetComponentInParent<platform::ui::Canvas>())
        return canvas->RootCanvas()->EventCamera();
    // Remembered in m_UICamera, unlike the canvas camera above, which is looked up on each call.
    if (PanelMgr::Exist()) m_UICamera = PanelMgr::Inst()->UICamera;
    return m_UICamera.Get();
}

void UI3DDisplay::PrepareMultipleTargets() {
    // Prepares once; a second call would otherwise drop the targets registered since the first.
    if (m_InitMultipleData) return;
    m_AllMultipleTarget.clear();
    m_MultipleCache.clear();
    m_InitMultipleData = true;
}

// Climbs from the hit object to the nearest ancestor, itself included, that is a registered
// target, so a collider on a child bone selects the whole model. The cache is tried before the
// full list at each level. With no match it logs the topmost ancestor's name and returns null, as
// it does with an empty name for a null hit.
SceneObject* UI3DDisplay::FindTarget(SceneObject* hit) {
    SceneObject* at = hit;
    SceneObject* topmost = hit;
    while (at) {
        for (const auto& [key, target] : m_MultipleCache)
            if (key.Get() == at && target) return target.Get();
        for (const auto& target : m_AllMultipleTarget) {
            if (target.Get() != at) continue;
            m_MultipleCache.emplace_back(target, target);
            return at;
        }
        topmost = at;
        at = at->Parent();
    }
    Log::Error(std::string("没有找到这个对象 ") + (topmost ? topmost->Name() : std::string()));
    return nullptr;
}

void UI3DDisplay::OnDrag(platform::ui::PointerEventData& eventData) {
    SceneObject* target = m_DragTarge.Get();
    if (!m_CanDrag || !target || m_DragSpeed <= 0) return;
    // Horizontal movement only, scaled by frame time: a speed of 10, a delta of 5 and a frame of
    // 0.02 s give 1 degree. It is subtracted, so dragging right turns the model by a negative
    // angle.
    const float d = m_DragSpeed * eventData.delta.x * platform::CurrentClock().DeltaTime();
    if (m_MultipleTargetMode) {
        // Targets have no stored angle; each drag step turns the object directly about the world's
        // vertical axis.
        target->GetTransform().Rotate(Vector3::up(), -d, platform::Space::World);
        return;
    }
    m_DragRotation -= d;
    target->GetTransform().SetRotation(ShowRotation(m_DragRotation));
}

void UI3DDisplay::OnPointerDown(platform::ui::PointerEventData& eventData) {
    if (m_MultipleTargetMode) {
        // A miss returns before the drag target or the press position is changed.
        if (!Raycast(eventData.position, m_DragRaycastHit)) return;
        SceneObject* hit = m_DragRaycastHit.collider ? m_DragRaycastHit.collider->GetSceneObject() : nullptr;
        m_DragTarge = Handle<SceneObject>(FindTarget(hit));
    }
    // The press position matters only to OnPointerUp's click test, which is skipped without
    // subscribers.
    if (!m_OnClickEvent.IsEmpty()) m_OnClickDownPos = eventData.position;
}

void UI3DDisplay::OnPointerUp(platform::ui::PointerEventData& eventData) {
    if (m_OnClickEvent.IsEmpty()) return;
    const Vector2 moved = eventData.position - m_OnClickDownPos;
    // Tells a click from a drag, per axis: with a tolerance of (10, 10), a movement of (8, 12) is
    // no click.
    if (std::fabs(moved.x) > m_OnClickOffset.x || std::fabs(moved.y) > m_OnClickOffset.y) return;
    if (!Raycast(eventData.position, m_ClickRaycastHit)) return;
    SceneObject* hit = m_ClickRaycastHit.collider ? m_ClickRaycastHit.collider->GetSceneObject() : nullptr;
    // Subscribers get the object actually hit and the model it belongs to; in single mode that is
    // the shown model.
    SceneObject* target = m_MultipleTargetMode ? FindTarget(hit) : m_ShowObject.Get();
    // An exception from a subscriber is logged here and does not reach the event system.
    try {
        m_OnClickEvent.Invoke(hit, target);
    } catch (...) {
        Log::Error(DescribeCurrentException(), this);
    }
}

void UI3DDisplay::AddMultipleTarget(SceneObject* obj, Camera* lookCamera, Transform* parent) {
    // Targets need a shown object and the preparation Awake does when multiple-target mode is on;
    // otherwise the object is left untouched.
    if (!m_ShowObject) {
        Log::Error("多目标 使用前 需要一个父级对象");
        return;
    }
    if (!m_InitMultipleData) {
        Log::Error("多目标模式 未初始化");
        return;
    }
    if (platform::IsAbsent(obj)) return;
    Transform& t = obj->GetTransform();
    if (!platform::IsAbsent(parent)) t.SetParent(parent, false);
    // Resets the local pose after parenting, so the target sits at the parent's origin, turned
    // like the reference camera if one is given.
    t.SetLocalPosition(Vector3::zero());
    t.SetLocalScale(Vector3::one());
    t.SetLocalRotation(!platform::IsAbsent(lookCamera) ? lookCamera->GetTransform().LocalRotation()
                                                       : Quaternion::identity());
    AlwaysAnimate(*obj);
    // Registers the new renderers with the controller only if it already has a shown object.
    if (auto* ctrl = m_ShowCameraCtrl.Get(); ctrl && ctrl->ShowObject()) ctrl->SetupRenderer(*obj);
    m_AllMultipleTarget.emplace_back(obj);
}

void UI3DDisplay::RemoveMultipleTarget(SceneObject* obj) {
    if (!m_InitMultipleData) {
        Log::Error("多目标模式 未初始化");
        return;
    }
    // Removes every entry for the object, including repeated additions. The cache has to be
    // cleaned too, because FindTarget consults it first and would still return the object.
    std::erase_if(m_AllMultipleTarget, [&](const Handle<SceneObject>& h) { return h == obj; });
    std::erase_if(m_MultipleCache, [&](const auto& entry) { return entry.first == obj; });
}

// Binds serialized names to members. Runtime state such as the texture, the drag angle and the
// registered targets is not listed and so is not part of the saved document.
void UI3DDisplay::DescribeFields(platform::FieldList<UI3DDisplay>& f) {
    f.Field("m_ShowObject", &UI3DDisplay::m_ShowObject)
        .Field("m_LookCamera", &UI3DDisplay::m_LookCamera)
        .Field("m_ShowImage", &UI3DDisplay::m_ShowImage)
        .Field("m_ShowCamera", &UI3DDisplay::m_ShowCamera)
        .Field("m_ShowLight", &UI3DDisplay::m_ShowLight)
        .Field("m_FitScaleRoot", &UI3DDisplay::m_FitScaleRoot)
        .Field("m_ResolutionX", &UI3DDisplay::m_ResolutionX)
        .Field("m_ResolutionY", &UI3DDisplay::m_ResolutionY)
        .Field("m_RenderTextureDepthBuffer", &UI3DDisplay::m_RenderTextureDepthBuffer)
        .Field("m_ShowLayer", &UI3DDisplay::m_ShowLayer)
        .Field("m_ShowLayerName", &UI3DDisplay::m_ShowLayerName)
        .Field("m_CanDrag", &UI3DDisplay::m_CanDrag)
        .Field("m_DragSpeed", &UI3DDisplay::m_DragSpeed)
        .Field("m_ShowOffset", &UI3DDisplay::m_ShowOffset)
        .Field("m_ShowRotation", &UI3DDisplay::m_ShowRotation)
        .Field("m_ShowScale", &UI3DDisplay::m_ShowScale)
        .Field("m_ReflectionPlane", &UI3DDisplay::m_ReflectionPlane)
        .Field("m_ShadowPlane", &UI3DDisplay::m_ShadowPlane)
        .Field("m_UseLookCameraColor", &UI3DDisplay::m_UseLookCameraColor)
        .Field("m_AutoSync", &UI3DDisplay::m_AutoSync)
        .Field("m_OnClickOffset", &UI3DDisplay::m_OnClickOffset)
        .Field("m_MultipleTargetMode", &UI3DDisplay::m_MultipleTargetMode);
}

// Lists the pointer interfaces along with the base class, so that the event system can find the
// component as a drag, press and release handler.
KAVO_COMPONENT(UI3DDisplay, platform::Behaviour, platform::ui::IDragHandler,
               platform::ui::IPointerDownHandler, platform::ui::IPointerUpHandler);

}  // namespace kavo
