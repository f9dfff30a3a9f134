/*
 * Implements the size rules shared by textures and the pixel storage of Texture2D. Sizes are
 * checked in the Texture base before a pixel buffer is allocated, and the buffer holds width times
 * height colours in rows. Packaged textures go through FromDescription, which validates the JSON
 * and fills the pixels with one colour. Access to a single pixel goes through IndexOf, which is
 * where the bounds are enforced.
 */
#include "platform/assets/texture.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo::platform::assets {

namespace {

void CheckSize(int width, int height) {
    if (width < 0 || height < 0)
        throw ArgumentError(Format("A texture cannot be {0}x{1} pixels", width, height));
}

}  // namespace

namespace detail {

// A whole number in [0, 65536] under `key`, or FormatError naming the asset.
int DescriptionSize(const nlohmann::json& d, const char* key, const std::string& location) {
    const auto it = d.find(key);
    // The JSON value 64.0 is refused because it is stored as floating point, not as an integer. An
    // unsigned value too large for int64_t turns negative in the conversion and is refused as
    // well.
    if (it == d.end() || !it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 65536)
        throw FormatError(Format("The asset '{0}' needs \"{1}\" as a whole number of pixels", location, key));
    return static_cast<int>(it->get<int64_t>());
}

}  // namespace detail

Texture::Texture(Named, std::string name, int width, int height)
    : Asset(Named{}, std::move(name)), m_width(width), m_height(height) {
    CheckSize(width, height);
}

Texture::Texture(std::string location, int width, int height)
    : Asset(std::move(location)), m_width(width), m_height(height) {
    CheckSize(width, height);
}

void Texture::SetSize(int width, int height) {
    // Checked before assigning, so a refused size leaves the old one in place.
    CheckSize(width, height);
    m_width = width;
    m_height = height;
}

Texture2D::Texture2D(std::string name, int width, int height, Color fill)
    : Texture(Named{}, std::move(name), width, height) {
    // The base constructor has already refused negative sizes, so the casts cannot wrap. Widening
    // before the multiplication matters: 65536 x 65536 does not fit in an int.
    m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
}

Texture2D::Texture2D(std::string name, int width, int height, TextureFormat format, bool mipChain)
    : Texture2D(std::move(name), width, height, Color(0, 0, 0, 0)) {
    m_format = format;
    // Halves the longer side down to 1, adding a level each time: 64x32 goes through 64, 32, 16,
    // 8, 4 and 2, six steps, which gives 7 levels with the full-size one. Only the count is kept;
    // no smaller images are made.
    if (mipChain)
        for (int size = std::max(width, height); size > 1; size /= 2) ++m_mipmapCount;
}

Texture2D::Texture2D(FromPackage, std::string location, int width, int height, Color fill)
    : Texture(std::move(location), width, height) {
    m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
}

std::shared_ptr<Texture2D> Texture2D::FromDescription(std::string location, const nlohmann::json& d) {
    if (!d.is_object()) throw FormatError(Format("The texture '{0}' is not a JSON object", location));
    const int width = detail::DescriptionSize(d, "width", location);
    const int height = detail::DescriptionSize(d, "height", location);
    // Stays white when the description has no colour. Given components are taken as they are,
    // without clamping.
    Color fill = Color::white();
    if (const auto it = d.find("color"); it != d.end()) {
        if (!it->is_array() || it->size() != 4)
            throw FormatError(Format("The texture '{0}' needs \"color\" as four numbers", location));
        float c[4];
        for (size_t i = 0; i < 4; ++i) {
            if (!(*it)[i].is_number())
                throw FormatError(Format("The texture '{0}' needs \"color\" as four numbers", location));
            c[i] = (*it)[i].get<float>();
        }
        fill = Color(c[0], c[1], c[2], c[3]);
    }
    return std::make_shared<Texture2D>(FromPackage{}, std::move(location), width, height, fill);
}

// Turns a coordinate into a place in the row-by-row buffer: in a 64 pixel wide texture (3, 2)
// becomes 2 * 64 + 3 = 131. The check on x is needed even where the index would fit, since x = 64
// would land in the next row.
size_t Texture2D::IndexOf(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        throw ArgumentError(Format("The pixel ({0}, {1}) is outside the {2}x{3} texture {4}", x, y, Width(),
                                   Height(), Name()));
    return static_cast<size_t>(y) * static_cast<size_t>(Width()) + static_cast<size_t>(x);
}

void Texture2D::SetPixels(const std::vector<Color>& pixels) {
    // A wrong count is refused before the copy, so the existing pixels stay as they were.
    if (pixels.size() != m_pixels.size())
        throw ArgumentError(Format("The {0}x{1} texture {2} needs {3} pixels, not {4}", Width(), Height(),
                                   Name(), m_pixels.size(), pixels.size()));
    m_pixels = pixels;
}

Color Texture2D::GetPixel(int x, int y) const {
    return m_pixels[IndexOf(x, y)];
}

void Texture2D::SetPixel(int x, int y, Color color) {
    m_pixels[IndexOf(x, y)] = color;
}

}  // namespace kavo::platform::assets
