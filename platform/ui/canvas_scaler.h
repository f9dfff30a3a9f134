// The canvas scaler: the scale factor of the root canvas on its object.
//   ConstantPixelSize    ScaleFactor(), whatever the screen.
//   ScaleWithScreenSize  from the screen against ReferenceResolution: MatchWidthOrHeight blends the
//                        logarithms of the width and height ratios by MatchWidthOrHeight() (0 = width,
//                        1 = height); Expand takes the smaller ratio, Shrink the larger.
//   ConstantPhysicalSize the headless screen has no physical size: as ConstantPixelSize.
#pragma once

#include "platform/document/serialized_fields.h"
#include "platform/engine/vector.h"
#include "platform/scene/component.h"

namespace kavo::platform::ui {

class CanvasScaler : public Behaviour {
  public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    CanvasScaler() = default;

    ScaleMode UiScaleMode() const { return m_scaleMode; }
    void SetUiScaleMode(ScaleMode mode) { m_scaleMode = mode; }
    Vector2 ReferenceResolution() const { return m_referenceResolution; }
    // Each side at least 0.00001 (as the engine keeps it).
    void SetReferenceResolution(Vector2 resolution);
    ScreenMatchMode GetScreenMatchMode() const { return m_matchMode; }
    void SetScreenMatchMode(ScreenMatchMode mode) { m_matchMode = mode; }
    float MatchWidthOrHeight() const { return m_match; }
    // Clamped to [0, 1].
    void SetMatchWidthOrHeight(float match);
    float ScaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float factor);
    float ReferencePixelsPerUnit() const { return m_referencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float value) { m_referencePixelsPerUnit = value; }

    // The factor for a screen of `screenSize` pixels.
    float ScaleFactorFor(Vector2 screenSize) const;

    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(FieldList<CanvasScaler>& f);

  private:
    void Revalidate();

    ScaleMode m_scaleMode = ScaleMode::ConstantPixelSize;
    Vector2 m_referenceResolution{800, 600};
    ScreenMatchMode m_matchMode = ScreenMatchMode::MatchWidthOrHeight;
    float m_match = 0;
    float m_scaleFactor = 1;
    float m_referencePixelsPerUnit = 100;
};

}  // namespace kavo::platform::ui
