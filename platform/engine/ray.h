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
