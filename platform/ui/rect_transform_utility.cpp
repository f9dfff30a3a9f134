#include "platform/ui/rect_transform_utility.h"

#include <cmath>

#include "platform/render/camera.h"
#include "platform/scene/transform.h"

namespace kavo::platform::ui {

Ray RectTransformUtility::ScreenPointToRay(const render::Camera* camera, Vector2 screenPoint) {
    if (camera) return camera->ScreenPointToRay(screenPoint);
    return Ray({screenPoint.x, screenPoint.y, 0}, Vector3::forward());
}

namespace {

// Where the line a + (b − a)·s of local points meets the rect's plane (local z = 0).
bool MeetLocal(Vector3 a, Vector3 b, float& s, Vector2& local) {
    const float dz = b.z - a.z;
    if (std::fabs(dz) < 1e-9f) return false;
    s = -a.z / dz;
    local = {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s};
    return true;
}

// Where the ray meets the rect's plane: the distance along the ray and the local point. Two points of the
// ray taken into local space span the same line with the same parameter (the map is affine), so the world
// plane is never built. An overlay's line (no camera) counts on both sides of the screen; a camera's ray
// only in front of its start, and is measured again from a point near the plane, for precision far from
// the camera.
bool MeetPlane(const RectTransform& rect, const Ray& ray, bool twoWays, float& enter, Vector2& local) {
    const Vector3 a = rect.InverseTransformPoint(ray.origin);
    float s = 0;
    if (!MeetLocal(a, rect.InverseTransformPoint(ray.origin + ray.direction), s, local)) return false;
    if (twoWays) {
        enter = s;
        return true;
    }
    if (!(s > 0)) return false;
    float refine = 1;
    if (!MeetLocal(a, rect.InverseTransformPoint(ray.GetPoint(s)), refine, local)) return false;
    enter = s * refine;
    return enter > 0;
}

}  // namespace

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const render::Camera* camera,
                                                              Vector3& worldPoint) {
    const Ray ray = ScreenPointToRay(camera, screenPoint);
    float enter = 0;
    Vector2 local;
    if (!MeetPlane(rect, ray, camera == nullptr, enter, local)) return false;
    worldPoint = ray.GetPoint(enter);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const render::Camera* camera,
                                                              Vector2& localPoint) {
    float enter = 0;
    return MeetPlane(rect, ScreenPointToRay(camera, screenPoint), camera == nullptr, enter, localPoint);
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const render::Camera* camera) {
    Vector2 p;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, p)) return false;
    const Rect r = rect.GetRect();
    return p.x >= r.x && p.x <= r.xMax() && p.y >= r.y && p.y <= r.yMax();
}

Vector2 RectTransformUtility::WorldToScreenPoint(const render::Camera* camera, Vector3 worldPoint) {
    if (!camera) return {worldPoint.x, worldPoint.y};
    const Vector3 s = camera->WorldToScreenPoint(worldPoint);
    return {s.x, s.y};
}

}  // namespace kavo::platform::ui
