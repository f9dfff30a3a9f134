// A ray and a plane, for the camera's screen rays and the rect-plane conversions.
#pragma once

#include <cmath>

#include "platform/engine/vector.h"

namespace kavo {

struct Ray {
    Vector3 origin;
    Vector3 direction;  // of length 1 (the constructor normalises it)

    Ray() = default;
    Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(direction_.normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Plane {
    Vector3 normal;
    float distance = 0;  // the plane holds every p with Dot(normal, p) + distance == 0

    Plane() = default;
    Plane(Vector3 inNormal, Vector3 inPoint)
        : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
    // A normal (normalised here) and the distance term; the plane holds every p with n·p + d == 0.
    Plane(Vector3 inNormal, float d) : normal(inNormal.normalized()), distance(d) {}
    // The plane through three points, facing where a, b, c run clockwise (the engine's winding).
    Plane(Vector3 a, Vector3 b, Vector3 c)
        : normal(Vector3::Cross(b - a, c - a).normalized()), distance(-Vector3::Dot(normal, a)) {}
    // Signed: positive on the side the normal points to.
    float GetDistanceToPoint(Vector3 point) const { return Vector3::Dot(normal, point) + distance; }
    bool GetSide(Vector3 point) const { return GetDistanceToPoint(point) > 0; }
    Vector3 ClosestPointOnPlane(Vector3 point) const { return point - normal * GetDistanceToPoint(point); }
    Plane flipped() const {
        Plane p;
        p.normal = Vector3{-normal.x, -normal.y, -normal.z};
        p.distance = -distance;
        return p;
    }

    // Where `ray` meets the plane: `enter` is the distance along it. False when the ray runs parallel
    // (enter 0) or meets the plane behind its origin (enter negative).
    bool Raycast(const Ray& ray, float& enter) const {
        const float a = Vector3::Dot(ray.direction, normal);
        const float num = -Vector3::Dot(ray.origin, normal) - distance;
        if (std::fabs(a) < 1e-6f) {
            enter = 0;
            return false;
        }
        enter = num / a;
        return enter > 0;
    }
};

}  // namespace kavo
