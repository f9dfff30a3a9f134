// Math the scene graph uses beyond the shared value types.
#pragma once

#include "platform/engine/math_types.h"

namespace kavo::platform {

// a / b per component; a zero divisor gives 0 rather than an infinity (a zero scale has no inverse).
inline Vector3 InverseScale(Vector3 a, Vector3 b) {
    return {b.x != 0 ? a.x / b.x : 0, b.y != 0 ? a.y / b.y : 0, b.z != 0 ? a.z / b.z : 0};
}

}  // namespace kavo::platform
