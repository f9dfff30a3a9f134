#include "platform/ui/graphic.h"

#include <cmath>

namespace kavo::platform::ui {

void Graphic::DescribeFields(FieldList<Graphic>& f) {
    f.Field("color", &Graphic::m_color).Field("raycastTarget", &Graphic::m_raycastTarget);
}

void Image::SetFillAmount(float amount) {
    m_fillAmount = std::isnan(amount) ? 0.0f : amount < 0 ? 0.0f : amount > 1 ? 1.0f : amount;
}

void Image::DescribeFields(FieldList<Image>& f) {
    f.Field("sprite", &Image::m_sprite)
        .Field("fillAmount", &Image::m_fillAmount)
        .AfterLoad(&Image::Revalidate);
}

void Text::DescribeFields(FieldList<Text>& f) {
    f.Field("text", &Text::m_text).Field("fontSize", &Text::m_fontSize);
}

KAVO_COMPONENT(Graphic, Behaviour);
KAVO_COMPONENT(Image, Graphic);
KAVO_COMPONENT(Text, Graphic);

}  // namespace kavo::platform::ui
