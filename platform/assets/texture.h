// Textures: a size, a filter and a wrap mode and, for a 2D texture, its pixels. Packages hold 2D textures as
// ".texture" descriptions ({"width": 64, "height": 32, "color": [r, g, b, a]}; the colour fills the pixels
// and defaults to opaque white); code makes them at run time with a name and a size. Render textures
// (platform/render) are textures without pixels of their own.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/engine/color.h"

namespace kavo::platform::assets {

// The engine's sampling and addressing modes, with their numbers.
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };
// Pixel formats a texture made in code may ask for (stored only; pixels are float colours).
enum class TextureFormat { RGBA32 = 4, ARGB32 = 5 };

// What every texture has: what a graphic draws and a material samples.
class Texture : public Asset {
  public:
    static constexpr std::string_view kTypeName = "Texture";
    std::string_view TypeName() const override { return kTypeName; }
    AssetKind Kind() const override { return AssetKind::Texture; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    FilterMode GetFilterMode() const { return m_filterMode; }
    void SetFilterMode(FilterMode mode) { m_filterMode = mode; }
    TextureWrapMode GetWrapMode() const { return m_wrapMode; }
    void SetWrapMode(TextureWrapMode mode) { m_wrapMode = mode; }

  protected:
    // Made at run time: a name, no location. Throws ArgumentError for a negative size.
    Texture(Named, std::string name, int width, int height);
    Texture(std::string location, int width, int height);
    // For a subclass that changes its size (a render texture being re-made).
    void SetSize(int width, int height);

  private:
    int m_width;
    int m_height;
    FilterMode m_filterMode = FilterMode::Bilinear;
    TextureWrapMode m_wrapMode = TextureWrapMode::Repeat;
};

class Texture2D : public Texture {
    struct FromPackage {};

  public:
    static constexpr std::string_view kTypeName = "Texture2D";
    // A texture made at run time (no package location), filled with `fill`. Throws ArgumentError for a
    // negative size.
    Texture2D(std::string name, int width, int height, Color fill = Color::white());
    // The engine's `new Texture2D(w, h, format, mipChain)`: transparent black pixels.
    Texture2D(std::string name, int width, int height, TextureFormat format, bool mipChain);
    // From a package description; throws FormatError when it is not one.
    static std::shared_ptr<Texture2D> FromDescription(std::string location,
                                                      const nlohmann::json& description);

    // For FromDescription (the tag keeps it there).
    Texture2D(FromPackage, std::string location, int width, int height, Color fill);

    std::string_view TypeName() const override { return kTypeName; }
    TextureFormat GetFormat() const { return m_format; }
    // 1 without a mip chain, else one level per halving down to 1 pixel.
    int MipmapCount() const { return m_mipmapCount; }
    // Pixels row by row from the bottom-left; ArgumentError outside the texture.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);
    // All pixels, row by row from the bottom-left. SetPixels throws ArgumentError unless it gets exactly
    // width × height of them.
    const std::vector<Color>& GetPixels() const { return m_pixels; }
    void SetPixels(const std::vector<Color>& pixels);
    // Uploads the pixels set so far (counted: nothing is uploaded here).
    void Apply() { ++m_applyCount; }
    int ApplyCount() const { return m_applyCount; }

  private:
    size_t IndexOf(int x, int y) const;

    std::vector<Color> m_pixels;
    TextureFormat m_format = TextureFormat::RGBA32;
    int m_mipmapCount = 1;
    int m_applyCount = 0;
};

}  // namespace kavo::platform::assets
