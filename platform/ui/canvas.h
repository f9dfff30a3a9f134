// Canvases: the roots that interface graphics are drawn and hit-tested in.
//
// A root canvas (one with no enabled canvas above it) in a screen-space mode lays itself out over the
// screen: its rect is the screen size divided by its scale factor (the canvas scaler's, when its object has
// an enabled one, else the canvas's own), pivot in the middle. Where it stands:
//   ScreenSpaceOverlay  world units are screen pixels: centred on the screen at z 0, scaled by the factor.
//   ScreenSpaceCamera   PlaneDistance in front of its camera, turned as the camera and scaled so that the
//                       camera's view is filled. A camera missing, disabled, or on the canvas's own object
//                       or below it (it cannot frame what carries it) leaves the canvas laid out as an
//                       overlay, and the canvas's graphics are then hit as an overlay's.
//   WorldSpace          wherever its transform says; nothing is laid out.
// The layout runs when a canvas is enabled, when the screen changes, at the canvas-update stage of every
// frame, and on ForceUpdateCanvases().
//
// Draw order (what the raycaster walks, front-most first): overlay canvases by sorting order, highest in
// front; then the camera-rendered and world-space canvases by their camera's depth, highest in front, then
// by sorting order; equal keys keep hierarchy order (see GraphicRaycaster). Nested canvases draw with their
// root canvas (their own sorting is not used).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/render/camera.h"
#include "platform/runtime/world.h"
#include "platform/scene/component.h"

namespace kavo::platform::ui {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
  public:
    Canvas() = default;

    RenderMode GetRenderMode() const { return m_renderMode; }
    void SetRenderMode(RenderMode mode);
    render::Camera* WorldCamera() const { return m_worldCamera.Get(); }
    void SetWorldCamera(const Handle<render::Camera>& camera);
    float PlaneDistance() const { return m_planeDistance; }
    void SetPlaneDistance(float distance);
    int SortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }
    // The factor of a root screen-space canvas: set by its scaler, or by hand when it has none.
    float ScaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float factor);
    float ReferencePixelsPerUnit() const { return m_referencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float value) { m_referencePixelsPerUnit = value; }

    // No enabled canvas on an ancestor.
    bool IsRootCanvas() const;
    // The root canvas this one draws with (itself when it is one).
    Canvas* RootCanvas();

    // The camera whose rays hit this root canvas's graphics: the world camera of a camera-rendered canvas
    // that can frame it, or of a world-space canvas; null for an overlay.
    render::Camera* EventCamera() const;

    // Lays out every root canvas now (scalers first), then runs the layout and graphic rebuilds.
    static void ForceUpdateCanvases();

    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(FieldList<Canvas>& f);

  private:
    friend class CanvasRegistry;
    // Sizes and places a root screen-space canvas over the screen.
    void LayOut();
    bool CameraFramesCanvas() const;

    RenderMode m_renderMode = RenderMode::ScreenSpaceOverlay;
    Handle<render::Camera> m_worldCamera;
    float m_planeDistance = 100;
    int m_sortingOrder = 0;
    float m_scaleFactor = 1;
    float m_referencePixelsPerUnit = 100;
};

// A graphic's link to its canvas. The headless engine keeps only what a renderer would read from it.
class CanvasRenderer : public Component {
  public:
    CanvasRenderer() = default;
    bool CullTransparentMesh() const { return m_cullTransparentMesh; }
    void SetCullTransparentMesh(bool value) { m_cullTransparentMesh = value; }
    float Alpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }

    static void DescribeFields(FieldList<CanvasRenderer>& f);

  private:
    bool m_cullTransparentMesh = true;
    float m_alpha = 1;
};

// The enabled canvases of one world, in the order they were enabled; lays the root ones out at the
// canvas-update stage.
class CanvasRegistry final : public WorldService {
  public:
    static CanvasRegistry& Current() { return World::Current().Service<CanvasRegistry>(); }
    const std::vector<Canvas*>& Canvases() const { return m_canvases; }
    void UpdateRootCanvases();
    // The outermost enabled canvas on `o` or an ancestor; null when there is none.
    Canvas* RootCanvasOf(const SceneObject& o) const;
    // The enabled canvas on `o` itself, or null.
    Canvas* CanvasOn(const SceneObject& o) const;

    // Front-most first: whether root canvas `a` draws in front of root canvas `b`.
    static bool InFront(const Canvas& a, const Canvas& b);

    unsigned Stages() const override { return 1u << static_cast<int>(WorldStage::CanvasUpdate); }
    // The root canvases, then the layout and graphic rebuilds (layout::CanvasUpdateRegistry) that their
    // new sizes call for: in the same frame whichever of the two registries the stage runs first.
    void RunStage(WorldStage) override;

  private:
    friend class Canvas;
    std::vector<Canvas*> m_canvases;
};

}  // namespace kavo::platform::ui
