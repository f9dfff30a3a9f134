/*
 * Holds the Rect operations that accept negative sizes, plus the text forms of Rect and Bounds.
 * Contains tests an inverted axis directly, while Overlaps reorders both rectangles first and then
 * uses the plain test.
 */
#include "platform/engine/rect.h"

#include "platform/core/format.h"

namespace kavo {

namespace {

// The same rectangle with a non-negative width and height.
Rect OrderMinMax(Rect r) {
    if (r.xMin() > r.xMax()) {
        // Saved because SetXMin overwrites x. With x = 5 and width = -3, the result is x = 2 and
        // width = 3.
        float t = r.xMin();
        r.SetXMin(r.xMax());
        r.SetXMax(t);
    }
    if (r.yMin() > r.yMax()) {
        float t = r.yMin();
        r.SetYMin(r.yMax());
        r.SetYMax(t);
    }
    return r;
}

}  // namespace

bool Rect::Contains(Vector3 point, bool allowInverse) const {
    if (!allowInverse) return Contains(Vector2(point));
    // An inverted axis still includes xMin and excludes xMax: x = 5 with width -3 accepts 5 but
    // not 2.
    bool xAxis = (width < 0.0f && point.x <= xMin() && point.x > xMax()) ||
                 (width >= 0.0f && point.x >= xMin() && point.x < xMax());
    bool yAxis = (height < 0.0f && point.y <= yMin() && point.y > yMax()) ||
                 (height >= 0.0f && point.y >= yMin() && point.y < yMax());
    return xAxis && yAxis;
}

bool Rect::Overlaps(const Rect& other, bool allowInverse) const {
    if (!allowInverse) return Overlaps(other);
    return OrderMinMax(*this).Overlaps(OrderMinMax(other));
}

std::string Rect::ToString() const {
    return "(x:" + ToFixedText(x, 2) + ", y:" + ToFixedText(y, 2) + ", width:" + ToFixedText(width, 2) +
           ", height:" + ToFixedText(height, 2) + ")";
}

std::string Bounds::ToString() const {
    return "Center: " + center.ToString() + ", Extents: " + extents.ToString();
}

}  // namespace kavo
