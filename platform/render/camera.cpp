/*
 * Answers a camera's projection questions and runs image effects for the enabled cameras. The
 * pixel size comes from the target texture or the screen, Aspect divides it, and HalfExtent turns
 * that into half the view's size at a distance, on which the screen point methods build. Enabling
 * adds a camera to the world's CameraRegistry, whose RunStage sorts a copy of the list by depth
 * and calls Render on each; Main chooses from the same list.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/errors.h"
#include "platform/document/field_codecs.h"
#include "platform/engine/log.h"
#include "platform/engine/mathf.h"
#include "platform/render/graphics.h"
#include "platform/render/render_texture.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/screen.h"

namespace kavo::platform::render {

RenderTexture* Camera::TargetTexture() const {
    return m_targetTexture.Get();
}

void Camera::SetTargetTexture(const Handle<RenderTexture>& texture) {
    m_targetTexture = texture;
}

int Camera::PixelWidth() const {
    if (const RenderTexture* t = m_targetTexture.Get()) return t->Width();
    return ui::Screen::Current().Width();
}

int Camera::PixelHeight() const {
    if (const RenderTexture* t = m_targetTexture.Get()) return t->Height();
    return ui::Screen::Current().Height();
}

// The orthographic box is centred on the view axis: size 5 with aspect 2 spans -10 to 10 across
// and -5 to 5 up.
Matrix4x4 Camera::ProjectionMatrix() const {
    const float aspect = Aspect();
    if (m_orthographic)
        return Matrix4x4::Ortho(-m_orthographicSize * aspect, m_orthographicSize * aspect,
                                -m_orthographicSize, m_orthographicSize, m_near, m_far);
    return Matrix4x4::Perspective(m_fieldOfView, aspect, m_near, m_far);
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    const Transform& t = GetTransform();
    // Built with a scale of one instead of the transform's, so scaling the object does not stretch
    // the view.
    Matrix4x4 view = Matrix4x4::TRS(t.Position(), t.Rotation(), Vector3::one()).inverse();
    // The engine's camera space is right-handed: flip z.
    view.SetRow(2, -view.GetRow(2));
    return view;
}

void Camera::Render() {
    ThrowIfDestroyed();
    // Counted before the early returns, so a camera without image effects still records its
    // render.
    ++m_renderCount;
    const SceneObject* owner = GetSceneObject();
    if (!owner) return;
    const auto components = owner->Components();
    // The effects are counted first because the chain must know which one is last: that one draws
    // into the camera's target instead of a temporary.
    int effects = 0;
    for (size_t i = 0; i < components.size(); ++i)
        if (components[i]->IsActiveAndEnabled() && dynamic_cast<IRenderImage*>(components[i])) ++effects;
    if (effects == 0) return;
    // Read once, so every temporary in the chain has the same size even if a hook changes the
    // target.
    const int width = PixelWidth();
    const int height = PixelHeight();
    Handle<RenderTexture> source = RenderTexture::GetTemporary(width, height, 24);
    int run = 0;
    // Enabled state is checked again here because an earlier hook may have changed it, and the run
    // limit stops the chain at the number counted above.
    for (size_t i = 0; i < components.size() && run < effects; ++i) {
        Component* c = components[i];
        auto* effect = dynamic_cast<IRenderImage*>(c);
        if (!effect || !c->IsActiveAndEnabled()) continue;
        ++run;
        // With three effects the textures go source to A, A to B, then B to the target.
        const bool last = run == effects;
        Handle<RenderTexture> destination =
            last ? m_targetTexture : RenderTexture::GetTemporary(width, height, 0);
        try {
            effect->OnRenderImage(source.Get(), destination.Get());
        } catch (...) {
            Log::Error(DescribeCurrentException(), c);
        }
        // Reached after an exception too, since the catch falls through. The destination becomes
        // the next source and is released in the next round.
        RenderTexture::ReleaseTemporary(source);
        if (!last) source = destination;
    }
}

float Camera::Aspect() const {
    return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

// Orthographic views ignore the distance. In perspective the extent grows with it: 60 degrees at
// distance 10 gives a half height of 10 × tan 30°, about 5.77.
Vector2 Camera::HalfExtent(float distance) const {
    const float halfHeight =
        m_orthographic ? m_orthographicSize : distance * std::tan(m_fieldOfView * 0.5f * Mathf::Deg2Rad);
    return {halfHeight * Aspect(), halfHeight};
}

// Maps pixels to -1..1, scales by the half extent and applies only rotation and position. On a
// view 800 pixels wide, x = 600 gives 0.5, which with a half width of 10 is 5 units to the right.
Vector3 Camera::ScreenToWorldPoint(Vector3 screenPoint) const {
    const Transform& t = GetTransform();
    const Quaternion rotation = t.Rotation();
    const Vector2 half = HalfExtent(screenPoint.z);
    // -1 .. 1 across the view.
    const float nx = screenPoint.x / static_cast<float>(PixelWidth()) * 2 - 1;
    const float ny = screenPoint.y / static_cast<float>(PixelHeight()) * 2 - 1;
    const Vector3 local{nx * half.x, ny * half.y, screenPoint.z};
    return t.Position() + rotation * local;
}

// Undoes the steps of ScreenToWorldPoint in reverse. Behind a perspective camera the half extent
// is negative, so x and y come out mirrored; callers must look at the sign of z.
Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
    const Transform& t = GetTransform();
    const Vector3 local = Quaternion::Inverse(t.Rotation()) * (worldPoint - t.Position());
    const Vector2 half = HalfExtent(local.z);
    // At the eye of a perspective camera the extent is zero and no pixel can be computed, so only
    // the depth is meaningful in this result.
    if (half.x == 0 || half.y == 0) return {0, 0, local.z};
    const float nx = local.x / half.x;
    const float ny = local.y / half.y;
    return {(nx + 1) * 0.5f * static_cast<float>(PixelWidth()),
            (ny + 1) * 0.5f * static_cast<float>(PixelHeight()), local.z};
}

Ray Camera::ScreenPointToRay(Vector3 screenPoint) const {
    // Orthographic rays are parallel: the screen point moves the origin, not the direction.
    if (m_orthographic) {
        const Vector3 nearPoint = ScreenToWorldPoint({screenPoint.x, screenPoint.y, m_near});
        return Ray(nearPoint, GetTransform().Rotation() * Vector3::forward());
    }
    // In the camera's own space first: the direction from the eye is not a small difference of two large
    // world positions.
    const Transform& t = GetTransform();
    const Vector2 half = HalfExtent(1);
    const float nx = screenPoint.x / static_cast<float>(PixelWidth()) * 2 - 1;
    const float ny = screenPoint.y / static_cast<float>(PixelHeight()) * 2 - 1;
    // The local direction has z = 1, so multiplying it by the near distance puts the origin
    // exactly on the near plane, also for points away from the centre.
    const Vector3 direction = t.Rotation() * Vector3{nx * half.x, ny * half.y, 1};
    return Ray(t.Position() + direction * m_near, direction);
}

void Camera::OnEnable() {
    auto& registry = CameraRegistry::Current();
    // Grows with every enabling, so a camera enabled again counts as the newest, in line with its
    // place at the end of the list.
    m_enabledOrder = ++registry.m_next;
    registry.m_cameras.push_back(this);
}

void Camera::OnDisable() {
    // Looks the registry up without requiring one; the erase keeps the others in enabling order.
    if (auto* registry = World::Current().FindService<CameraRegistry>()) {
        auto& list = registry->m_cameras;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void CameraRegistry::RunStage(WorldStage) {
    if (auto* trace = World::Current().FindService<BlitTrace>()) trace->Clear();
    // Stable by depth: the cameras are kept in enabling order.
    m_order.assign(m_cameras.begin(), m_cameras.end());
    // Insertion sort with a strict comparison, so cameras of equal depth never swap, and it works
    // in place in the reused list.
    for (size_t i = 1; i < m_order.size(); ++i)
        for (size_t j = i; j > 0 && m_order[j - 1]->Depth() > m_order[j]->Depth(); --j)
            std::swap(m_order[j - 1], m_order[j]);
    // Walks the copy because effects may enable or disable cameras meanwhile; one enabled during
    // the walk is not in the copy and waits for the next run.
    for (size_t i = 0; i < m_order.size(); ++i) {
        Camera* camera = m_order[i];
        // One disabled by an earlier camera's effect this frame is skipped.
        if (std::find(m_cameras.begin(), m_cameras.end(), camera) == m_cameras.end()) continue;
        try {
            camera->Render();
        } catch (...) {
            Log::Error(DescribeCurrentException(), camera);
        }
    }
}

// Ties go to the higher enabling number, which makes the result the camera that RunStage renders
// last.
Camera* Camera::Main() {
    auto* registry = World::Current().FindService<CameraRegistry>();
    if (!registry) return nullptr;
    Camera* best = nullptr;
    for (Camera* c : registry->Cameras())
        if (!best || c->m_depth > best->m_depth ||
            (c->m_depth == best->m_depth && c->m_enabledOrder > best->m_enabledOrder))
            best = c;
    return best;
}

// The target texture, enabling number and render count are not listed as fields.
void Camera::DescribeFields(FieldList<Camera>& f) {
    f.Field("clearFlags", &Camera::m_clearFlags)
        .Field("backgroundColor", &Camera::m_backgroundColor)
        .Field("orthographic", &Camera::m_orthographic)
        .Field("orthographicSize", &Camera::m_orthographicSize)
        .Field("fieldOfView", &Camera::m_fieldOfView)
        .Field("nearClipPlane", &Camera::m_near)
        .Field("farClipPlane", &Camera::m_far)
        .Field("depth", &Camera::m_depth)
        .Field("cullingMask", &Camera::m_cullingMask);
}

KAVO_ENUM(CameraClearFlags, Skybox, SolidColor, Depth, Nothing);
KAVO_COMPONENT(Camera, Behaviour);

}  // namespace kavo::platform::render
