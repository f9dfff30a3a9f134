/*
 * Holds what a sprite or texture widget shows and works out the size it would like to have. Each
 * setter ignores an equal value and otherwise requests only the rebuilds its field affects,
 * through the requests inherited from the graphic. Preferred sizes are computed when asked for,
 * from the current sprite, type and canvas scale, so nothing cached can go stale. Loaded values
 * are brought into range by Revalidate.
 */
#include "platform/ui/image.h"

#include "platform/document/field_codecs.h"

#include <cmath>

#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"

namespace kavo::platform::ui {

KAVO_ENUM(Image::Type, Simple, Sliced, Tiled, Filled);

void Image::SetSprite(const Handle<assets::Sprite>& sprite) {
    if (sprite == m_sprite) return;
    m_sprite = sprite;
    SetAllDirty();
}

// The type affects layout as well as the mesh, because PreferredSize measures sliced and tiled
// images differently.
void Image::SetType(Type type) {
    if (type == m_type) return;
    m_type = type;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Image::SetPixelsPerUnitMultiplier(float value) {
    // The negated comparison also rejects NaN, which fails every ordering. The multiplier must
    // stay above zero because PreferredSize divides by a product of it.
    if (!(value > 0) || value == m_pixelsPerUnitMultiplier) return;
    m_pixelsPerUnitMultiplier = value;
    SetVerticesDirty();
    SetLayoutDirty();
}

// A sprite of 200 pixels per unit under a canvas reference of 100, with multiplier 1, gives 2, so
// a simple sprite 64 pixels wide prefers a width of 32. Without a sprite or a canvas both sides
// default to 100 and the multiplier alone remains.
float Image::PixelsPerUnit() const {
    const assets::Sprite* sprite = Sprite();
    const float spritePixelsPerUnit = sprite ? sprite->PixelsPerUnit() : 100.0f;
    float reference = 100;
    if (const SceneObject* o = GetSceneObject())
        if (const Handle<Canvas> canvas = o->GetComponentInParent<Canvas>(true))
            if (canvas->ReferencePixelsPerUnit() > 0) reference = canvas->ReferencePixelsPerUnit();
    return spritePixelsPerUnit / reference * m_pixelsPerUnitMultiplier;
}

float Image::PreferredSize(int axis) const {
    const assets::Sprite* sprite = Sprite();
    if (!sprite) return 0;
    float pixels;
    // Sliced and tiled images ask only for room for their borders: side borders of 10 and 12 at a
    // scale of 2 prefer a width of 11.
    if (m_type == Type::Sliced || m_type == Type::Tiled) {
        const Vector4 b = sprite->Border();
        pixels = axis == 0 ? b.x + b.z : b.y + b.w;
    } else {
        pixels = static_cast<float>(axis == 0 ? sprite->Width() : sprite->Height());
    }
    return pixels / PixelsPerUnit();
}

float Image::PreferredWidth() const {
    return PreferredSize(0);
}

float Image::PreferredHeight() const {
    return PreferredSize(1);
}

// A fill amount already in range equals itself and requests nothing. A bad multiplier is replaced
// directly, since its setter would refuse it but not repair it.
void Image::Revalidate() {
    SetFillAmount(m_fillAmount);
    if (!(m_pixelsPerUnitMultiplier > 0)) m_pixelsPerUnitMultiplier = 1;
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
    // NaN is tested first because it would fail both range checks and be stored as it is. An
    // amount of 1.4 becomes 1 and -0.2 becomes 0.
    const float v = std::isnan(amount) ? 0.0f : amount < 0 ? 0.0f : amount > 1 ? 1.0f : amount;
    if (v == m_fillAmount) return;
    m_fillAmount = v;
    SetVerticesDirty();
}

void Image::DescribeFields(FieldList<Image>& f) {
    f.Field("sprite", &Image::m_sprite)
        .Field("type", &Image::m_type)
        .Access(&Image::GetType, &Image::SetType)
        .Field("fillAmount", &Image::m_fillAmount)
        .Access(&Image::FillAmount, &Image::SetFillAmount)
        .Field("pixelsPerUnitMultiplier", &Image::m_pixelsPerUnitMultiplier)
        .Access(&Image::PixelsPerUnitMultiplier, &Image::SetPixelsPerUnitMultiplier)
        .AfterLoad(&Image::Revalidate);
}

// Layout is included because the preferred size comes from the texture's dimensions.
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

// Scales by the part of the texture shown: 256 pixels with a UV width of 0.5 prefer 128, and a
// width of 2 prefers 512. Canvas scale plays no part, unlike in Image.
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
