// Lights: recorded state only (type, colour, intensity, shadows, culling mask). A light lights the objects
// whose layer is in its culling mask.
#pragma once

#include "platform/document/serialized_fields.h"
#include "platform/engine/color.h"
#include "platform/scene/component.h"

namespace kavo::platform::render {

// The engine's light types and shadow modes, with their numbers.
enum class LightType { Spot = 0, Directional = 1, Point = 2 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light final : public Behaviour {
  public:
    LightType Type() const { return m_type; }
    void SetType(LightType type) { m_type = type; }
    kavo::Color GetColor() const { return m_color; }
    void SetColor(kavo::Color color) { m_color = color; }
    float Intensity() const { return m_intensity; }
    void SetIntensity(float intensity) { m_intensity = intensity; }
    LightShadows Shadows() const { return m_shadows; }
    void SetShadows(LightShadows shadows) { m_shadows = shadows; }
    int CullingMask() const { return m_cullingMask; }
    void SetCullingMask(int mask) { m_cullingMask = mask; }

    static void DescribeFields(FieldList<Light>& f);

  private:
    LightType m_type = LightType::Directional;
    kavo::Color m_color = kavo::Color::white();
    float m_intensity = 1;
    LightShadows m_shadows = LightShadows::None;
    int m_cullingMask = -1;
};

}  // namespace kavo::platform::render
