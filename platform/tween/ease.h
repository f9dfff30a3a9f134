// Easing curves: progress in [0, 1] to eased progress (0 → 0, 1 → 1; back and elastic curves overshoot).
#pragma once

namespace kavo::platform::tween {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// `t` is clamped to [0, 1] first.
float Evaluate(Ease ease, float t);

}  // namespace kavo::platform::tween
