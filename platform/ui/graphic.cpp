#include "platform/ui/graphic.h"

#include <cmath>

#include "platform/document/field_codecs.h"

namespace kavo::platform::ui {

void Graphic::DescribeFields(FieldList<Graphic>& f) {
    f.Field("color", &Graphic::m_color)
        .Access(&Graphic::GetColor, &Graphic::SetColor)
        .Field("raycastTarget", &Graphic::m_raycastTarget)
        .Access(&Graphic::RaycastTarget, &Graphic::SetRaycastTarget);
}

void Image::SetFillAmount(float amount) {
    m_fillAmount = std::isnan(amount) ? 0.0f : amount < 0 ? 0.0f : amount > 1 ? 1.0f : amount;
}

void Image::DescribeFields(FieldList<Image>& f) {
    f.Field("sprite", &Image::m_sprite)
        .Access(&Image::Sprite, &Image::SetSprite)
        .Field("fillAmount", &Image::m_fillAmount)
        .Access(&Image::FillAmount, &Image::SetFillAmount)
        .AfterLoad(&Image::Revalidate);
}

void Text::DescribeFields(FieldList<Text>& f) {
    f.Field("text", &Text::m_text)
        .Access(&Text::GetText, &Text::SetText)
        .Field("fontSize", &Text::m_fontSize)
        .Access(&Text::FontSize, &Text::SetFontSize);
}

KAVO_COMPONENT(Graphic, Behaviour);
KAVO_COMPONENT(Image, Graphic);
KAVO_COMPONENT(Text, Graphic);

}  // namespace kavo::platform::ui
