// Textures: a size and, for a 2D texture, its pixels. Packages hold them as ".texture" descriptions
// ({"width": 64, "height": 32, "color": [r, g, b, a]}; the colour fills the pixels and defaults to opaque
// white); code makes them at run time with a name and a size.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/engine/color.h"

namespace kavo::platform::assets {

class Texture2D : public Asset {
    struct FromPackage {};

  public:
    static constexpr std::string_view kTypeName = "Texture2D";
    // A texture made at run time (no package location), filled with `fill`. Throws ArgumentError for a
    // negative size.
    Texture2D(std::string name, int width, int height, Color fill = Color::white());
    // From a package description; throws FormatError when it is not one.
    static std::shared_ptr<Texture2D> FromDescription(std::string location, const nlohmann::json& description);

    // For FromDescription (the tag keeps it there).
    Texture2D(FromPackage, std::string location, int width, int height, Color fill);

    std::string_view TypeName() const override { return kTypeName; }
    AssetKind Kind() const override { return AssetKind::Texture; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Pixels row by row from the bottom-left; ArgumentError outside the texture.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);

  private:
    size_t IndexOf(int x, int y) const;

    int m_width;
    int m_height;
    std::vector<Color> m_pixels;
};

}  // namespace kavo::platform::assets
