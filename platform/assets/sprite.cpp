/*
 * Builds sprites either directly in code or from a JSON description, and makes sure that each ends
 * up with a texture. FromDescription checks the JSON field by field, throws FormatError at the
 * first bad one, and creates the Sprite only after the fields have passed. Pixels per unit and
 * border then go through the ordinary setters, so the limits kept there apply to packaged sprites
 * too.
 */
#include "platform/assets/sprite.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo::platform::assets {

namespace detail {
// Defined in texture.cpp and declared here by hand, so the two signatures must stay the same.
int DescriptionSize(const nlohmann::json& d, const char* key, const std::string& location);
}

Sprite::Sprite(std::string name, int width, int height, std::shared_ptr<Texture2D> texture)
    : Asset(Named{}, std::move(name)), m_width(width), m_height(height), m_texture(std::move(texture)) {
    if (width < 0 || height < 0)
        throw ArgumentError(Format("A sprite cannot be {0}x{1} pixels", width, height));
    // The name parameter has been moved from by now, so the texture takes its name through Name().
    if (!m_texture) m_texture = std::make_shared<Texture2D>(Name(), width, height);
}

Sprite::Sprite(FromPackage, std::string location, int width, int height, std::shared_ptr<Texture2D> texture)
    : Asset(std::move(location)), m_width(width), m_height(height), m_texture(std::move(texture)) {
    if (!m_texture) m_texture = std::make_shared<Texture2D>(Name(), width, height);
}

std::shared_ptr<Sprite> Sprite::FromDescription(std::string location, const nlohmann::json& d) {
    if (!d.is_object()) throw FormatError(Format("The sprite '{0}' is not a JSON object", location));
    const int width = detail::DescriptionSize(d, "width", location);
    const int height = detail::DescriptionSize(d, "height", location);
    std::shared_ptr<Texture2D> texture;
    // The texture's size is separate from the sprite's: a 64x32 sprite may sit on a 256x256 atlas.
    // Without the key the pointer stays null and the constructor makes a 64x32 texture.
    if (const auto it = d.find("texture"); it != d.end()) {
        if (!it->is_object() || !it->contains("name") || !(*it)["name"].is_string())
            throw FormatError(
                Format("The sprite '{0}' needs \"texture\" as an object with a \"name\"", location));
        texture = std::make_shared<Texture2D>((*it)["name"].get<std::string>(),
                                              detail::DescriptionSize(*it, "width", location),
                                              detail::DescriptionSize(*it, "height", location));
    }
    float ppu = 100;
    if (const auto it = d.find("pixelsPerUnit"); it != d.end()) {
        if (!it->is_number() || !(it->get<double>() > 0))
            throw FormatError(Format("The sprite '{0}' needs \"pixelsPerUnit\" as a number above 0", location));
        ppu = it->get<float>();
    }
    Vector4 border;
    if (const auto it = d.find("border"); it != d.end()) {
        if (!it->is_array() || it->size() != 4 ||
            !std::all_of(it->begin(), it->end(), [](const nlohmann::json& v) { return v.is_number(); }))
            throw FormatError(Format("The sprite '{0}' needs \"border\" as four numbers", location));
        border = Vector4((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
                         (*it)[3].get<float>());
    }
    // The location is moved only here, after the last error message that needs it.
    auto sprite =
        std::make_shared<Sprite>(FromPackage{}, std::move(location), width, height, std::move(texture));
    sprite->SetPixelsPerUnit(ppu);
    sprite->SetBorder(border);
    return sprite;
}

void Sprite::SetBorder(Vector4 border) {
    // With 0 as its first argument max also turns a NaN margin into 0. A border of (-3, 4, 0, 2)
    // is stored as (0, 4, 0, 2).
    m_border = Vector4(std::max(0.0f, border.x), std::max(0.0f, border.y), std::max(0.0f, border.z),
                       std::max(0.0f, border.w));
}

}  // namespace kavo::platform::assets
