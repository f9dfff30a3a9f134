// Images: a sprite (Image) or a texture (RawImage) drawn in the rect.
#pragma once

#include "platform/assets/sprite.h"
#include "platform/document/serialized_fields.h"
#include "platform/engine/rect.h"
#include "platform/layout/layout_interfaces.h"
#include "platform/ui/graphic.h"

namespace kavo::platform::ui {

// As a layout element an image asks for its sprite's size in canvas units: the sprite's pixels divided by
// PixelsPerUnit(), for a simple or filled image the whole sprite, for a sliced or tiled one only its
// borders (the part that cannot shrink). Without a sprite it asks for 0. Its minimum is 0 and it has no
// flexible size.
class Image : public MaskableGraphic, public layout::ILayoutElement {
  public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };

    Image() = default;

    // The sprite shown (null for none). Documents store it as its package reference and resolve it when they
    // load (platform/document/asset_resolver.h).
    assets::Sprite* Sprite() const { return m_sprite.Get(); }
    void SetSprite(const Handle<assets::Sprite>& sprite);
    // Sizes the rect to the sprite's pixels (size delta ← pixel size); nothing without a sprite or a rect.
    void SetNativeSize();
    assets::Texture2D* MainTexture() const override;
    // The filled part, in [0, 1]; a value outside is clamped, NaN reads as 0.
    float FillAmount() const { return m_fillAmount; }
    void SetFillAmount(float amount);
    Type GetType() const { return m_type; }
    void SetType(Type type);
    // Scales the sprite's pixels per unit (a larger value draws the borders thinner); a value that is not
    // above 0 is refused and keeps the old one.
    float PixelsPerUnitMultiplier() const { return m_pixelsPerUnitMultiplier; }
    void SetPixelsPerUnitMultiplier(float value);
    // Sprite pixels per canvas unit: the sprite's pixels per unit over the nearest canvas's reference
    // pixels per unit (100 each when absent), times the multiplier.
    float PixelsPerUnit() const;

    float MinWidth() const override { return 0; }
    float PreferredWidth() const override;
    float MinHeight() const override { return 0; }
    float PreferredHeight() const override;

    static void DescribeFields(FieldList<Image>& f);

  private:
    void Revalidate();
    float PreferredSize(int axis) const;

    Handle<assets::Sprite> m_sprite;
    float m_fillAmount = 1;
    Type m_type = Type::Simple;
    float m_pixelsPerUnitMultiplier = 1;
};

// As a layout element a raw image asks for the size of the shown part of its texture (0 without one).
class RawImage : public MaskableGraphic, public layout::ILayoutElement {
  public:
    RawImage() = default;

    assets::Texture* Texture() const { return m_texture.Get(); }
    void SetTexture(const Handle<assets::Texture>& texture);
    // The part of the texture shown, in texture fractions.
    Rect UvRect() const { return m_uvRect; }
    void SetUvRect(Rect rect);
    assets::Texture* MainTexture() const override { return Texture(); }
    float PreferredWidth() const override;
    float PreferredHeight() const override;

    static void DescribeFields(FieldList<RawImage>& f);

  private:
    Handle<assets::Texture> m_texture;
    Rect m_uvRect{0, 0, 1, 1};
};

}  // namespace kavo::platform::ui
