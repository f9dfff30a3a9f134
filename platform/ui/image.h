// Images: a sprite (Image) or a texture (RawImage) drawn in the rect.
#pragma once

#include "platform/assets/sprite.h"
#include "platform/document/serialized_fields.h"
#include "platform/engine/rect.h"
#include "platform/layout/layout_interfaces.h"
#include "platform/ui/graphic.h"

namespace kavo::platform::ui {

class Image : public MaskableGraphic {
  public:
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

    static void DescribeFields(FieldList<Image>& f);

  private:
    void Revalidate() { SetFillAmount(m_fillAmount); }

    Handle<assets::Sprite> m_sprite;
    float m_fillAmount = 1;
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
