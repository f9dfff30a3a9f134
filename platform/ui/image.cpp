#include "platform/ui/image.h"

#include "platform/document/field_codecs.h"

#include <cmath>

#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace kavo::platform::ui {

void Image::SetSprite(const Handle<assets::Sprite>& sprite) {
    if (sprite == m_sprite) return;
    m_sprite = sprite;
    SetAllDirty();
}

void Image::SetNativeSize() {
    const assets::Sprite* sprite = Sprite();
    RectTransform* rt = GetSceneObject() ? GetSceneObject()->GetRectTransform() : nullptr;
    if (!sprite || !rt) return;
    rt->SetSizeDelta(sprite->PixelSize());
    SetAllDirty();
}

assets::Texture2D* Image::MainTexture() const {
    const assets::Sprite* sprite = Sprite();
    return sprite ? sprite->Texture() : nullptr;
}

void Image::SetFillAmount(float amount) {
    const float v = std::isnan(amount) ? 0.0f : amount < 0 ? 0.0f : amount > 1 ? 1.0f : amount;
    if (v == m_fillAmount) return;
    m_fillAmount = v;
    SetVerticesDirty();
}

void Image::DescribeFields(FieldList<Image>& f) {
    f.Field("sprite", &Image::m_sprite)
        .Field("fillAmount", &Image::m_fillAmount)
        .Access(&Image::FillAmount, &Image::SetFillAmount)
        .AfterLoad(&Image::Revalidate);
}

void RawImage::SetTexture(const Handle<assets::Texture>& texture) {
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
    const assets::Texture* t = Texture();
    return t ? t->Width() * m_uvRect.width : 0;
}

float RawImage::PreferredHeight() const {
    const assets::Texture* t = Texture();
    return t ? t->Height() * m_uvRect.height : 0;
}

void RawImage::DescribeFields(FieldList<RawImage>& f) {
    f.Field("uvRect", &RawImage::m_uvRect).Access(&RawImage::UvRect, &RawImage::SetUvRect);
}

KAVO_COMPONENT(Image, MaskableGraphic);
KAVO_COMPONENT(RawImage, MaskableGraphic);

}  // namespace kavo::platform::ui
