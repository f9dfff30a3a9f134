// A 3D model shown inside the interface: a show camera renders the model, on a layer of its own, into a
// temporary render texture that a raw image shows.
//
// Each display has its own vertical offset (0, 100 × n, 0) from a shared counter, n counting the displays
// made; the counter starts again after the one at 2200. The model is parented under the display (or its fit
// root), taken onto the display layer by the show camera's UI3DDisplayCamera, and posed: local position =
// offset + m_ShowOffset, local rotation = R · AA(drag, R · up) with R = Euler(m_ShowRotation), local scale =
// m_ShowScale. The show camera copies the look camera's projection, clears with transparent black (or the
// look camera's colour), culls only the display layer (its light too) and takes the look camera's pose; the
// look camera's own object is deactivated. A model taken off is deactivated and handed to the recycle
// callbacks, never destroyed.
//
// The texture is held while the display is enabled with a model and replaced by every Show and every
// resolution change; disabling or destroying the display gives it back. ChangeResolution rounds half to
// even and refuses a size below 1 pixel (logged; the texture stays).
//
// Taps are projected onto the display's rectangle through the interface camera: the one set; else, on a
// canvas, the camera the canvas takes its pointer events through (none for an overlay), so the projection
// agrees with the raycaster that delivered the tap; else the panel manager's (kept once found), else none.
//
// Input: a drag turns the model by drag speed × horizontal pixels × scaled frame time (degrees, about
// R · up; about world up for the picked target in multiple-target mode). A tap (down and up within
// m_OnClickOffset pixels per axis) whose ray hits something on the display layer calls the click callbacks
// with the hit object and the target (the model, or in multiple-target mode the registered target above the
// hit); an exception from them is logged. The tap's point is mapped from the raw image's rectangle to the
// texture's pixels (scaled by texture size / rectangle size per axis), so the ray meets what is drawn under
// the pointer whatever the rectangle's size.
//
// The shared counter belongs to the running host: it starts at 0 with every host.
#pragma once

#include <utility>
#include <vector>

#include "features/ui_3d_display_camera.h"
#include "platform/core/delegate.h"
#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/engine/quaternion.h"
#include "platform/engine/vector.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/event_system/event_handlers.h"
#include "platform/ui/image.h"

namespace kavo {

class UI3DDisplay : public platform::Behaviour,
                    public platform::ui::IDragHandler,
                    public platform::ui::IPointerDownHandler,
                    public platform::ui::IPointerUpHandler {
  public:
    static constexpr const char* KAVO3DLayer = "KAVO3DLayer";
    using RecycleAction = Delegate<void(platform::SceneObject*)>;
    using ClickAction = Delegate<void(platform::SceneObject* hit, platform::SceneObject* target)>;

    // ---- authored settings (set before the display wakes) ----
    void SetShowCamera(const platform::Handle<platform::render::Camera>& camera) { m_ShowCamera = camera; }
    void SetShowImage(const platform::Handle<platform::ui::RawImage>& image) { m_ShowImage = image; }
    void SetShowLight(const platform::Handle<platform::render::Light>& light) { m_ShowLight = light; }
    void SetFitScaleRoot(const platform::Handle<platform::Transform>& root) { m_FitScaleRoot = root; }
    void SetShowLayer(int layer) { m_ShowLayer = layer; }
    int ShowLayer() const { return m_ShowLayer; }
    void SetReflectionPlane(const platform::Handle<platform::Transform>& plane) { m_ReflectionPlane = plane; }
    void SetShadowPlane(const platform::Handle<platform::Transform>& plane) { m_ShadowPlane = plane; }
    void SetUseLookCameraColor(bool value) { m_UseLookCameraColor = value; }
    void SetAutoSync(bool value) { m_AutoSync = value; }
    void SetMultipleTargetMode(bool value) { m_MultipleTargetMode = value; }
    // The model and look camera shown before the first frame.
    void SetAuthoredShow(const platform::Handle<platform::SceneObject>& model,
                         const platform::Handle<platform::render::Camera>& lookCamera) {
        m_ShowObject = model;
        m_LookCamera = lookCamera;
    }
    void SetUICamera(const platform::Handle<platform::render::Camera>& camera) { m_UICamera = camera; }
    void SetDragSpeed(float speed) { m_DragSpeed = speed; }
    void SetOnClickOffset(Vector2 offset) { m_OnClickOffset = offset; }

    // ---- state ----
    const std::string& ShowLayerName() const { return m_ShowLayerName; }
    platform::render::Camera* ShowCamera() const { return m_ShowCamera.Get(); }
    platform::ui::RawImage* ShowImage() const { return m_ShowImage.Get(); }
    UI3DDisplayCamera* ShowCameraCtrl() const { return m_ShowCameraCtrl.Get(); }
    platform::SceneObject* ShowObject() const { return m_ShowObject.Get(); }
    platform::render::Camera* LookCamera() const { return m_LookCamera.Get(); }
    platform::render::RenderTexture* ShowTexture() const { return m_ShowTexture.Get(); }
    Vector3 ModelGlobalOffset() const { return m_ModelGlobalOffset; }
    Vector3 ShowCameraDefPos() const { return m_ShowCameraDefPos; }
    float DragRotation() const { return m_DragRotation; }
    platform::SceneObject* DragTarget() const { return m_DragTarge.Get(); }
    int ResolutionX() const { return m_ResolutionX; }
    int ResolutionY() const { return m_ResolutionY; }
    // The skinned renderers whose shadows this display switched on.
    size_t ShadowRendererCount() const { return m_RenderList.size(); }
    static int DisplayIndex() { return g_DisPlayUIIndex; }

    void AddRecycleLastAction(const RecycleAction& action) { m_RecycleLastAction.Add(action); }
    void RemoveRecycleLastAction(const RecycleAction& action) { m_RecycleLastAction.Remove(action); }

    // Shows `showObject` framed by `lookCamera` (see above); a missing one is logged and changes nothing.
    void Show(platform::SceneObject* showObject, platform::render::Camera* lookCamera);
    void ClearShow();
    void ResetRotation();
    void SetRotation(Vector3 rotation);
    void SetOffset(Vector3 offset);
    void SetScale(Vector3 scale);
    void ChangeResolution(Vector2 newResolution);

    // ---- input ----
    bool CanDrag() const { return m_CanDrag; }
    void SetCanDrag(bool value) { m_CanDrag = value; }
    void AddClickEvent(const ClickAction& action) { m_OnClickEvent.Add(action); }
    void RemoveClickEvent(const ClickAction& action) { m_OnClickEvent.Remove(action); }
    // The hit on the display layer under a screen point, through the interface camera and the show camera.
    bool Raycast(Vector2 screenPoint, platform::physics::RaycastHit& hitInfo);
    bool MultipleTargetMode() const { return m_MultipleTargetMode; }
    void AddMultipleTarget(platform::SceneObject* obj, platform::render::Camera* lookCamera = nullptr,
                           platform::Transform* parent = nullptr);
    void RemoveMultipleTarget(platform::SceneObject* obj);

    void OnDrag(platform::ui::PointerEventData& eventData) override;
    void OnPointerDown(platform::ui::PointerEventData& eventData) override;
    void OnPointerUp(platform::ui::PointerEventData& eventData) override;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void DescribeFields(platform::FieldList<UI3DDisplay>& f);

  private:
    friend struct UI3DDisplayState;
    void NewTexture();
    void Place(platform::SceneObject& model);
    void TakeOff(platform::SceneObject& model);
    void SetupCamera(platform::render::Camera& lookCamera);
    void ShadowsOff();
    void PoseAt(platform::Transform& plane, const platform::SceneObject& model) const;
    Quaternion ShowRotation(float dragDegrees) const;
    platform::SceneObject* FindTarget(platform::SceneObject* hit);
    platform::render::Camera* InterfaceCamera();
    void PrepareMultipleTargets();

    platform::Handle<platform::SceneObject> m_ShowObject;
    platform::Handle<platform::render::Camera> m_LookCamera;
    platform::Handle<platform::ui::RawImage> m_ShowImage;
    platform::Handle<platform::render::Camera> m_ShowCamera;
    Vector3 m_ShowCameraDefPos;
    platform::Handle<UI3DDisplayCamera> m_ShowCameraCtrl;
    platform::Handle<platform::render::Light> m_ShowLight;
    platform::Handle<platform::Transform> m_FitScaleRoot;
    int m_ResolutionX = 512;
    int m_ResolutionY = 512;
    int m_RenderTextureDepthBuffer = 16;
    int m_ShowLayer = 0;
    std::string m_ShowLayerName = KAVO3DLayer;
    bool m_CanDrag = true;
    float m_DragSpeed = 10;
    Vector3 m_ShowOffset;
    Vector3 m_ShowRotation;
    Vector3 m_ShowScale = Vector3::one();
    platform::Handle<platform::Transform> m_ReflectionPlane;
    platform::Handle<platform::Transform> m_ShadowPlane;
    bool m_UseLookCameraColor = false;
    bool m_AutoSync = false;
    float m_DragRotation = 0;
    platform::Handle<platform::render::RenderTexture> m_ShowTexture;
    static int g_DisPlayUIIndex;
    Vector3 m_ModelGlobalOffset;
    std::vector<platform::Handle<platform::render::Renderer>> m_RenderList;
    platform::Handle<platform::render::Camera> m_UICamera;
    MulticastDelegate<void(platform::SceneObject*)> m_RecycleLastAction;

    Vector2 m_OnClickOffset{50, 50};
    Vector2 m_OnClickDownPos;
    platform::physics::RaycastHit m_ClickRaycastHit;
    platform::physics::RaycastHit m_DragRaycastHit;
    MulticastDelegate<void(platform::SceneObject*, platform::SceneObject*)> m_OnClickEvent;
    platform::Handle<platform::SceneObject> m_DragTarge;
    bool m_MultipleTargetMode = false;
    std::vector<platform::Handle<platform::SceneObject>> m_AllMultipleTarget;
    std::vector<std::pair<platform::Handle<platform::SceneObject>, platform::Handle<platform::SceneObject>>>
        m_MultipleCache;
    bool m_InitMultipleData = false;
};

}  // namespace kavo
