/*
 * Picks whether a canvas scales by width or by height, by comparing the screen's aspect ratio with
 * the reference one.
 */
#include "features/resolution_adapter.h"

#include "platform/document/serialized_fields.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/screen.h"

namespace kavo {

platform::ui::CanvasScaler* ResolutionAdapter::scaler() {
    // Looked up on first use, so AdaptResolution also works before Awake.
    if (!m_Scaler) m_Scaler = GetComponent<platform::ui::CanvasScaler>();
    return m_Scaler.Get();
}

void ResolutionAdapter::Awake() {
    m_Canvas = GetComponent<platform::ui::Canvas>();
    if (m_Canvas && m_Canvas->IsRootCanvas()) AdaptResolution();
}

void ResolutionAdapter::AdaptResolution() {
    platform::ui::CanvasScaler* s = scaler();
    if (!s) return;
    const platform::ui::Screen& screen = platform::ui::Screen::Current();
    const Vector2 reference = s->ReferenceResolution();
    if (screen.Height() <= 0 || !(reference.y > 0)) return;
    const float screenAspect = static_cast<float>(screen.Width()) / static_cast<float>(screen.Height());
    const float referenceAspect = reference.x / reference.y;
    // Against a 1920 x 1080 reference (1.78), a 2400 x 1080 screen (2.22) gives 1 and a 1024 x 768
    // screen (1.33) gives 0.
    s->SetMatchWidthOrHeight(screenAspect >= referenceAspect ? 1.0f : 0.0f);
}

KAVO_COMPONENT(ResolutionAdapter, platform::Behaviour);

}  // namespace kavo
