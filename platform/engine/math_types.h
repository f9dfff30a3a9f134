// The engine's value types, in namespace kavo: Mathf, Vector2/3/4, Vector2Int/3Int, Quaternion, Color,
// Color32, Rect, Bounds and Matrix4x4.
#pragma once

#include "platform/engine/color.h"
#include "platform/engine/mathf.h"
#include "platform/engine/matrix4x4.h"
#include "platform/engine/quaternion.h"
#include "platform/engine/rect.h"
#include "platform/engine/vector.h"
