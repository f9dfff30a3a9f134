/*
 * Places the background afresh each frame from its recorded start position and the clock, instead
 * of adding to its last position.
 */
#include "startup/demo/bhv_background_scroller.h"

#include "platform/document/field_codecs.h"
#include "platform/engine/mathf.h"
#include "platform/runtime/world.h"
#include "platform/scene/transform.h"

namespace kavo {

void BhvBackgroundScroller::Start() {
    _startPosition = GetTransform().Position();
}

void BhvBackgroundScroller::Update() {
    // Repeat wraps negative offsets too (a floor, not a truncating remainder).
    const float offset =
        Mathf::Repeat(static_cast<float>(platform::CurrentClock().Time()) * ScrollSpeed, TileSizeZ);
    // Uneven frames and rounding therefore never add up. With a ScrollSpeed of -0.25 and a tile of
    // 30, the product at 4 seconds is -1, which wraps to an offset of 29.
    GetTransform().SetPosition(_startPosition + Vector3::forward() * offset);
}

void BhvBackgroundScroller::DescribeFields(platform::FieldList<BhvBackgroundScroller>& f) {
    f.Field("ScrollSpeed", &BhvBackgroundScroller::ScrollSpeed)
        .Field("TileSizeZ", &BhvBackgroundScroller::TileSizeZ);
}

KAVO_COMPONENT(BhvBackgroundScroller, platform::Behaviour);

}  // namespace kavo
