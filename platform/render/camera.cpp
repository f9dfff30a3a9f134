#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/document/field_codecs.h"
#include "platform/engine/mathf.h"
#include "platform/scene/transform.h"
#include "platform/ui/screen.h"

namespace kavo::platform::render {

int Camera::PixelWidth() const {
    return ui::Screen::Current().Width();
}

int Camera::PixelHeight() const {
    return ui::Screen::Current().Height();
}

float Camera::Aspect() const {
    return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

Vector2 Camera::HalfExtent(float distance) const {
    const float halfHeight =
        m_orthographic ? m_orthographicSize : distance * std::tan(m_fieldOfView * 0.5f * Mathf::Deg2Rad);
    return {halfHeight * Aspect(), halfHeight};
}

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

Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
    const Transform& t = GetTransform();
    const Vector3 local = Quaternion::Inverse(t.Rotation()) * (worldPoint - t.Position());
    const Vector2 half = HalfExtent(local.z);
    if (half.x == 0 || half.y == 0) return {0, 0, local.z};
    const float nx = local.x / half.x;
    const float ny = local.y / half.y;
    return {(nx + 1) * 0.5f * static_cast<float>(PixelWidth()),
            (ny + 1) * 0.5f * static_cast<float>(PixelHeight()), local.z};
}

Ray Camera::ScreenPointToRay(Vector3 screenPoint) const {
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
    const Vector3 direction = t.Rotation() * Vector3{nx * half.x, ny * half.y, 1};
    return Ray(t.Position() + direction * m_near, direction);
}

void Camera::OnEnable() {
    auto& registry = CameraRegistry::Current();
    m_enabledOrder = ++registry.m_next;
    registry.m_cameras.push_back(this);
}

void Camera::OnDisable() {
    if (auto* registry = World::Current().FindService<CameraRegistry>()) {
        auto& list = registry->m_cameras;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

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
