// Interface graphics: state-holding stand-ins of the toolkit's visible widgets. Nothing is drawn; the
// components keep what a renderer would read, and documents set it through their serialised fields.
// Main thread only, as every widget: widgets are components of the scene graph.
#pragma once

#include <string>

#include "platform/document/serialized_fields.h"
#include "platform/engine/color.h"
#include "platform/scene/component.h"

namespace kavo::platform::ui {

// The base of the visible widgets: a tint colour and whether pointer ray casts hit it.
class Graphic : public Behaviour {
  public:
    kavo::Color GetColor() const { return m_color; }
    void SetColor(kavo::Color color) { m_color = color; }
    bool RaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool value) { m_raycastTarget = value; }

    static void DescribeFields(FieldList<Graphic>& f);

  protected:
    Graphic() = default;

  private:
    kavo::Color m_color = kavo::Color::white();
    bool m_raycastTarget = true;
};

class Image : public Graphic {
  public:
    Image() = default;

    // The sprite shown, by package and location (resolved by the asset system); empty for none.
    const AssetRef& Sprite() const { return m_sprite; }
    void SetSprite(AssetRef sprite) { m_sprite = std::move(sprite); }
    // The filled part, in [0, 1]; a value outside is clamped, NaN reads as 0.
    float FillAmount() const { return m_fillAmount; }
    void SetFillAmount(float amount);

    static void DescribeFields(FieldList<Image>& f);

  private:
    void Revalidate() { SetFillAmount(m_fillAmount); }

    AssetRef m_sprite;
    float m_fillAmount = 1;
};

class Text : public Graphic {
  public:
    Text() = default;

    const std::string& GetText() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    int FontSize() const { return m_fontSize; }
    void SetFontSize(int size) { m_fontSize = size; }

    static void DescribeFields(FieldList<Text>& f);

  private:
    std::string m_text;
    int m_fontSize = 14;
};

}  // namespace kavo::platform::ui
