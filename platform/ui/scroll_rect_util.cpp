/*
 * Works out scroll geometry from boxes in the viewport's local space. ViewBounds and
 * ContentBoundsIn give the two boxes, AdjustBounds grows a small content, and CalculateOffset or
 * ClampCorrection gives the move back to an edge. RubberDelta turns a pull into a damped
 * displacement.
 */
#include "platform/ui/scroll_rect_util.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/mathf.h"
#include "platform/scene/transform.h"

namespace kavo::platform::ui {

Bounds ScrollRectUtil::ViewBounds(const RectTransform& viewport) {
    const Rect r = viewport.GetRect();
    return Bounds(Vector3(r.center().x, r.center().y, 0), Vector3(r.width, r.height, 0));
}

Bounds ScrollRectUtil::ContentBoundsIn(const RectTransform& viewport, const RectTransform& content) {
    const auto corners = content.GetWorldCorners();
    // Starts from a real corner, not from zero, which would pull the viewport's origin into the
    // box. Taking the extremes of all four also covers rotated content.
    Vector3 lo = viewport.InverseTransformPoint(corners[0]);
    Vector3 hi = lo;
    for (int i = 1; i < 4; ++i) {
        const Vector3 p = viewport.InverseTransformPoint(corners[i]);
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    Bounds b;
    b.SetMinMax(lo, hi);
    return b;
}

void ScrollRectUtil::AdjustBounds(const Bounds& viewBounds, Vector2 contentPivot, Vector3& contentSize,
                                  Vector3& contentPos) {
    // contentPos is the centre of the box. With view width 100, content width 60 and pivot x 0,
    // the excess 40 moves the centre by +20, so the left edge stays and the box grows to the
    // right.
    const Vector3 excess = viewBounds.size() - contentSize;
    if (excess.x > 0) {
        contentPos.x -= excess.x * (contentPivot.x - 0.5f);
        contentSize.x = viewBounds.size().x;
    }
    if (excess.y > 0) {
        contentPos.y -= excess.y * (contentPivot.y - 0.5f);
        contentSize.y = viewBounds.size().y;
    }
}

Vector2 ScrollRectUtil::CalculateOffset(const Bounds& viewBounds, const Bounds& contentBounds,
                                        bool horizontal, bool vertical, ScrollMovementType movementType,
                                        Vector2 delta) {
    Vector2 offset;
    if (movementType == ScrollMovementType::Unrestricted) return offset;
    Vector2 cMin(contentBounds.min().x, contentBounds.min().y);
    Vector2 cMax(contentBounds.max().x, contentBounds.max().y);
    if (horizontal) {
        cMin.x += delta.x;
        cMax.x += delta.x;
        const float maxOffset = viewBounds.max().x - cMax.x;
        const float minOffset = viewBounds.min().x - cMin.x;
        // View 0..100 with content 10..150 gives -10; content -50..90 gives +10. Gaps on both
        // sides are possible only for content smaller than the view; then the left one wins here,
        // and the top one on the vertical axis.
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical) {
        cMin.y += delta.y;
        cMax.y += delta.y;
        const float maxOffset = viewBounds.max().y - cMax.y;
        const float minOffset = viewBounds.min().y - cMin.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

float ScrollRectUtil::RubberDelta(float overStretching, float viewSize) {
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(viewSize > 0)) return 0;
    // The result grows ever more slowly and stays below the view size: on a view of 100, a pull of
    // 100 gives about 35.5.
    return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize *
           Mathf::Sign(overStretching);
}

Vector2 ScrollRectUtil::ClampCorrection(const Bounds& viewBounds, const Bounds& contentBounds) {
    const Vector3 vMin = viewBounds.min(), vMax = viewBounds.max();
    const Vector3 cMin = contentBounds.min(), cMax = contentBounds.max();
    Vector2 delta;
    // Content -50..90 in view 0..100 gets min(50, 10) = 10. The other term stops content smaller
    // than the view from being pushed across it: 20..60 gets min(-20, 40) = -20 and rests on the
    // left edge.
    if (vMax.x > cMax.x)
        delta.x = std::min(vMin.x - cMin.x, vMax.x - cMax.x);
    else if (vMin.x < cMin.x)
        delta.x = std::max(vMin.x - cMin.x, vMax.x - cMax.x);
    if (vMax.y > cMax.y)
        delta.y = std::min(vMin.y - cMin.y, vMax.y - cMax.y);
    else if (vMin.y < cMin.y)
        delta.y = std::max(vMin.y - cMin.y, vMax.y - cMax.y);
    return delta;
}

}  // namespace kavo::platform::ui
