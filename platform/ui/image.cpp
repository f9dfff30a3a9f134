#include "platform/ui/image.h"

#include "platform/document/field_codecs.h"

#include <cmath>

namespace kavo::platform::ui {

void Image::SetSprite(AssetRef sprite) {
    if (sprite == m_sprite) return;
    m_sprite = std::move(sprite);
    SetAllDirty();
}

void Image::SetFillAmount(float amount) {
    const float v = std::isnan(amount) ? 0.0f : amount < 0 ? 0.0f : amount > 1 ? 1.0f : amount;
    if (v == m_fillAmount) return;
    m_fillAmount = v;
    SetVerticesDirty();
}

void Image::DescribeFields(FieldList<Image>& f) {
    f.Field("sprite", &Image::m_sprite)
        .Access(&Image::Sprite, &Image::SetSprite)
        .Field("fillAmount", &Image::m_fillAmount)
        .Access(&Image::FillAmount, &Image::SetFillAmount)
        .AfterLoad(&Image::Revalidate);
}

void RawImage::SetTexture(const Handle<assets::Texture2D>& texture) {
    if (texture == m_texture) return;
    m_texture = texture;
    SetMaterialDirty();
    SetLayoutDirty();
}

void RawImage::SetUvRect(Rect rect) {
    if (rect == m_uvRect) return;
    m_uvRect = rect;
    SetVerticesDirty();
    SetLayoutDirty();
}

float RawImage::PreferredWidth() const {
    const assets::Texture2D* t = Texture();
    return t ? t->Width() * m_uvRect.width : 0;
}

float RawImage::PreferredHeight() const {
    const assets::Texture2D* t = Texture();
    return t ? t->Height() * m_uvRect.height : 0;
}

void RawImage::DescribeFields(FieldList<RawImage>& f) {
    f.Field("uvRect", &RawImage::m_uvRect).Access(&RawImage::UvRect, &RawImage::SetUvRect);
}

KAVO_COMPONENT(Image, MaskableGraphic);
KAVO_COMPONENT(RawImage, MaskableGraphic);

}  // namespace kavo::platform::ui
