/*
 * Pairs the light's recorded fields with the names they are described under, and registers the
 * component and its two enums, whose value names are listed in numeric order.
 */
#include "platform/render/light.h"

#include "platform/document/field_codecs.h"

namespace kavo::platform::render {

void Light::DescribeFields(FieldList<Light>& f) {
    f.Field("type", &Light::m_type)
        .Field("color", &Light::m_color)
        .Field("intensity", &Light::m_intensity)
        .Field("shadows", &Light::m_shadows)
        .Field("cullingMask", &Light::m_cullingMask);
}

KAVO_ENUM(LightType, Spot, Directional, Point);
KAVO_ENUM(LightShadows, None, Hard, Soft);
KAVO_COMPONENT(Light, Behaviour);

}  // namespace kavo::platform::render
