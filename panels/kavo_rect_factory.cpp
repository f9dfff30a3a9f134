/*
 * Creates rect objects and brings existing ones into a known state by fixed runs of setter calls.
 * AutoReset chooses between filling the parent and fixing only the scale, then finishes with the
 * position and rotation reset either way.
 */
#include "panels/kavo_rect_factory.h"

#include "platform/engine/quaternion.h"
#include "platform/engine/vector.h"
#include "platform/scene/scene_object.h"

namespace kavo {

using platform::RectTransform;

platform::Handle<RectTransform> KAVORectFactory::CreateUIRect(
    const platform::Handle<platform::Transform>& parent) {
    auto object = platform::SceneObject::Create("New Game Object", platform::TransformKind::RectTransform);
    RectTransform* rect = object->GetRectTransform();
    if (platform::Transform* p = parent.Get()) rect->SetParent(p, true);
    return rect;
}

void KAVORectFactory::ResetToFullScreen(RectTransform& rect) {
    rect.SetAnchorMin(Vector2::zero());
    rect.SetAnchorMax(Vector2::one());
    rect.SetAnchoredPosition3D(Vector3::zero());
    rect.SetPivot(Vector2(0.5f, 0.5f));
    rect.SetOffsetMax(Vector2::zero());
    rect.SetOffsetMin(Vector2::zero());
    // With the anchors on opposite corners of the parent, a zero size delta means exactly the
    // parent's size.
    rect.SetSizeDelta(Vector2::zero());
    rect.SetLocalEulerAngles(Vector3::zero());
    rect.SetLocalScale(Vector3::one());
}

void KAVORectFactory::ResetLocalPosAndRot(RectTransform& rect) {
    rect.SetLocalPosition(Vector3::zero());
    rect.SetLocalRotation(Quaternion::identity());
}

void KAVORectFactory::AutoReset(RectTransform& rect) {
    // Compared with squared distances: an anchor 0.00000006 off gives 3.6e-15 and passes, one
    // 0.001 off gives 1e-6 and fails.
    constexpr float kNoise = 1e-10f;
    const bool fullStretch = (rect.AnchorMax() - Vector2::one()).sqrMagnitude() < kNoise &&
                             (rect.AnchorMin() - Vector2::zero()).sqrMagnitude() < kNoise;
    if (fullStretch) {
        ResetToFullScreen(rect);
    } else {
        rect.SetLocalScale(Vector3::one());
    }
    ResetLocalPosAndRot(rect);
}

}  // namespace kavo
