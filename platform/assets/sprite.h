// A sprite: a named picture of a given pixel size on a texture. Packages hold them as ".sprite"
// descriptions: {"width": 64, "height": 32, "texture": {"name": "atlas", "width": 256, "height": 256}};
// without "texture" the sprite has a texture of its own size named as the sprite. The sprite owns that
// texture. Optional keys: "pixelsPerUnit" (default 100) and "border" [left, bottom, right, top] in pixels
// (the nine-slice margins, default none).
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/assets/texture.h"
#include "platform/engine/vector.h"

namespace kavo::platform::assets {

class Sprite : public Asset {
    struct FromPackage {};

  public:
    static constexpr std::string_view kTypeName = "Sprite";
    // A sprite made at run time on `texture` (null: a texture of the sprite's size is made). Throws
    // ArgumentError for a negative size.
    Sprite(std::string name, int width, int height, std::shared_ptr<Texture2D> texture = nullptr);
    // From a package description; throws FormatError when it is not one.
    static std::shared_ptr<Sprite> FromDescription(std::string location, const nlohmann::json& description);

    // For FromDescription (the tag keeps it there).
    Sprite(FromPackage, std::string location, int width, int height, std::shared_ptr<Texture2D> texture);

    std::string_view TypeName() const override { return kTypeName; }
    AssetKind Kind() const override { return AssetKind::Sprite; }
    // The size in pixels (what Image::SetNativeSize gives its rect).
    Vector2 PixelSize() const { return {static_cast<float>(m_width), static_cast<float>(m_height)}; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Texture2D* Texture() const { return m_texture.get(); }
    // Pixels per world unit; a value that is not above 0 keeps the old one.
    float PixelsPerUnit() const { return m_pixelsPerUnit; }
    void SetPixelsPerUnit(float value) {
        if (value > 0) m_pixelsPerUnit = value;
    }
    // The nine-slice margins in pixels: x left, y bottom, z right, w top. Negative margins count as 0.
    Vector4 Border() const { return m_border; }
    void SetBorder(Vector4 border);

  private:
    int m_width;
    int m_height;
    float m_pixelsPerUnit = 100;
    Vector4 m_border;
    std::shared_ptr<Texture2D> m_texture;
};

}  // namespace kavo::platform::assets
