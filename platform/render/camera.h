// A camera: a recording stand-in that renders nothing but answers every projection question. Its pose is
// its object's transform; it looks along the transform's forward (+z), up is the transform's up.
//
// Screen points are pixels from the bottom-left of what it renders: its target texture when it has one, else
// the screen (ui::Screen); z of a screen point is the distance in front of the camera in world units. Orthographic: the view is 2 × OrthographicSize tall and
// aspect × that wide. Perspective: FieldOfView is the vertical angle in degrees.
//
// Rendering: at the render stage of every frame each enabled camera on an active object renders, lowest
// depth first (ties: the first enabled first). Rendering draws nothing; it is counted, and when the camera's
// object has active and enabled image effects (IRenderImage), the engine hands them the frame in component
// order: the first gets a temporary texture of the camera's pixel size as its source, each later one the
// previous one's destination, and the last one draws into the camera's target (null: the screen). The
// temporaries go back to the pool when the chain is done; an exception from a hook is logged and the
// chain goes on.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/engine/color.h"
#include "platform/engine/matrix4x4.h"
#include "platform/engine/ray.h"
#include "platform/engine/vector.h"
#include "platform/runtime/world.h"
#include "platform/scene/component.h"

namespace kavo::platform::render {

class RenderTexture;

// An image effect on a camera's object: draws `source` (the camera's image so far) into `destination`
// (null: the screen).
class IRenderImage {
  public:
    virtual ~IRenderImage() = default;
    virtual void OnRenderImage(RenderTexture* source, RenderTexture* destination) = 0;
};

// The engine's clear modes and their numbers.
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
  public:
    Camera() = default;

    CameraClearFlags ClearFlags() const { return m_clearFlags; }
    void SetClearFlags(CameraClearFlags flags) { m_clearFlags = flags; }
    kavo::Color BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(kavo::Color color) { m_backgroundColor = color; }
    bool Orthographic() const { return m_orthographic; }
    void SetOrthographic(bool value) { m_orthographic = value; }
    float OrthographicSize() const { return m_orthographicSize; }
    void SetOrthographicSize(float size) { m_orthographicSize = size; }
    float FieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float degrees) { m_fieldOfView = degrees; }
    float NearClipPlane() const { return m_near; }
    void SetNearClipPlane(float value) { m_near = value; }
    float FarClipPlane() const { return m_far; }
    void SetFarClipPlane(float value) { m_far = value; }
    // Cameras render from the lowest depth up; the highest is in front.
    float Depth() const { return m_depth; }
    void SetDepth(float depth) { m_depth = depth; }
    int CullingMask() const { return m_cullingMask; }
    void SetCullingMask(int mask) { m_cullingMask = mask; }
    // The texture it renders into; null for the screen.
    RenderTexture* TargetTexture() const;
    void SetTargetTexture(const Handle<RenderTexture>& texture);

    // The pixel size of what it renders: the target texture's, else the screen's.
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;

    // The ray from the camera through a screen point (its z is ignored): from the near plane, along the
    // view direction (orthographic) or away from the eye (perspective).
    Ray ScreenPointToRay(Vector3 screenPoint) const;
    Ray ScreenPointToRay(Vector2 screenPoint) const {
        return ScreenPointToRay(Vector3{screenPoint.x, screenPoint.y, 0});
    }
    // The world point at the screen point, screenPoint.z in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
    // The screen point of a world point; z is its distance in front of the camera (negative behind).
    Vector3 WorldToScreenPoint(Vector3 worldPoint) const;

    // Projection (OpenGL convention: camera space looks down -z, clip z in [-1, 1]) and the view matrix
    // (world → camera space, which is the transform's space with z flipped, without scale).
    Matrix4x4 ProjectionMatrix() const;
    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 CameraToWorldMatrix() const { return WorldToCameraMatrix().inverse(); }

    // Renders once now (what the render stage does): counts and runs the image effects.
    void Render();
    int RenderCount() const { return m_renderCount; }

    // Of the enabled cameras on active objects, the one with the highest depth (ties: the last enabled);
    // null when there is none.
    static Camera* Main();

    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(FieldList<Camera>& f);

  private:
    // Half the view's height and width at `distance` in front of the camera.
    Vector2 HalfExtent(float distance) const;

    CameraClearFlags m_clearFlags = CameraClearFlags::Skybox;
    kavo::Color m_backgroundColor{0.19f, 0.30f, 0.47f, 0};
    bool m_orthographic = false;
    float m_orthographicSize = 5;
    float m_fieldOfView = 60;
    float m_near = 0.3f;
    float m_far = 1000;
    float m_depth = 0;
    int m_cullingMask = -1;
    Handle<RenderTexture> m_targetTexture;
    uint64_t m_enabledOrder = 0;
    int m_renderCount = 0;
};

// The enabled cameras of one world, in the order they were enabled; renders them at the render stage.
class CameraRegistry final : public WorldService {
  public:
    static CameraRegistry& Current() { return World::Current().Service<CameraRegistry>(); }
    const std::vector<Camera*>& Cameras() const { return m_cameras; }

    unsigned Stages() const override { return 1u << static_cast<int>(WorldStage::Render); }
    // Starts the frame's blit trace afresh and renders every enabled camera, lowest depth first.
    void RunStage(WorldStage stage) override;

  private:
    friend class Camera;
    std::vector<Camera*> m_cameras;
    std::vector<Camera*> m_order;  // the render order of this frame (memory kept between frames)
    uint64_t m_next = 0;
};

}  // namespace kavo::platform::render
