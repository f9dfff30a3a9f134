/*
 * Works out the scale factor for a screen size and bounds the settings it is made from.
 * ScaleFactorFor only reads those settings; the range checks sit in the setters, which Revalidate
 * runs again after a load. Enabling, disabling and a new reference resolution on an active scaler
 * make the canvases update at once, while the other setters just store their value.
 */
#include "platform/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "platform/document/field_codecs.h"
#include "platform/ui/canvas.h"

namespace kavo::platform::ui {

namespace {
// Lower bound for each side, so that a zero side cannot make ScaleFactorFor divide by zero.
constexpr float kMinResolution = 0.00001f;
}

void CanvasScaler::SetReferenceResolution(Vector2 resolution) {
    m_referenceResolution = {std::max(resolution.x, kMinResolution), std::max(resolution.y, kMinResolution)};
    // A scaler that is not active skips the update; OnEnable asks for it later.
    if (IsActiveAndEnabled()) Canvas::ForceUpdateCanvases();
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
    m_match = std::isnan(match) ? 0.0f : std::clamp(match, 0.0f, 1.0f);
}

void CanvasScaler::SetScaleFactor(float factor) {
    m_scaleFactor = std::max(factor, 0.01f);
}

float CanvasScaler::ScaleFactorFor(Vector2 screen) const {
    if (m_scaleMode != ScaleMode::ScaleWithScreenSize) return m_scaleFactor;
    const float rw = screen.x / m_referenceResolution.x;
    const float rh = screen.y / m_referenceResolution.y;
    switch (m_matchMode) {
        case ScreenMatchMode::Expand:
            return std::min(rw, rh);
        case ScreenMatchMode::Shrink:
            return std::max(rw, rh);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            const float logW = std::log2(rw);
            const float logH = std::log2(rh);
            // Blending logarithms lets opposite ratios cancel: with rw = 2, rh = 0.5 and a match
            // of 0.5, the logarithms 1 and -1 blend to 0 and the factor is 1, where a plain
            // average would give 1.25.
            return std::pow(2.0f, logW + (logH - logW) * m_match);
        }
    }
}

void CanvasScaler::OnEnable() {
    Canvas::ForceUpdateCanvases();
}

void CanvasScaler::OnDisable() {
    Canvas::ForceUpdateCanvases();
}

void CanvasScaler::Revalidate() {
    SetReferenceResolution(m_referenceResolution);
    SetMatchWidthOrHeight(m_match);
    SetScaleFactor(m_scaleFactor);
}

void CanvasScaler::DescribeFields(FieldList<CanvasScaler>& f) {
    f.Field("uiScaleMode", &CanvasScaler::m_scaleMode)
        .Field("referenceResolution", &CanvasScaler::m_referenceResolution)
        .Field("screenMatchMode", &CanvasScaler::m_matchMode)
        .Field("matchWidthOrHeight", &CanvasScaler::m_match)
        .Field("scaleFactor", &CanvasScaler::m_scaleFactor)
        .Field("referencePixelsPerUnit", &CanvasScaler::m_referencePixelsPerUnit)
        .AfterLoad(&CanvasScaler::Revalidate);
}

using CanvasScaleMode = CanvasScaler::ScaleMode;
using CanvasScreenMatchMode = CanvasScaler::ScreenMatchMode;
KAVO_ENUM(CanvasScaleMode, ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize);
KAVO_ENUM(CanvasScreenMatchMode, MatchWidthOrHeight, Expand, Shrink);
KAVO_COMPONENT(CanvasScaler, Behaviour);

}  // namespace kavo::platform::ui
