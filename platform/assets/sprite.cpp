#include "platform/assets/sprite.h"

#include <nlohmann/json.hpp>

#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo::platform::assets {

namespace detail {
int DescriptionSize(const nlohmann::json& d, const char* key, const std::string& location);
}

Sprite::Sprite(std::string name, int width, int height, std::shared_ptr<Texture2D> texture)
    : Asset(Named{}, std::move(name)), m_width(width), m_height(height), m_texture(std::move(texture)) {
    if (width < 0 || height < 0) throw ArgumentError(Format("A sprite cannot be {0}x{1} pixels", width, height));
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
    if (const auto it = d.find("texture"); it != d.end()) {
        if (!it->is_object() || !it->contains("name") || !(*it)["name"].is_string())
            throw FormatError(Format("The sprite '{0}' needs \"texture\" as an object with a \"name\"", location));
        texture = std::make_shared<Texture2D>((*it)["name"].get<std::string>(),
                                              detail::DescriptionSize(*it, "width", location),
                                              detail::DescriptionSize(*it, "height", location));
    }
    return std::make_shared<Sprite>(FromPackage{}, std::move(location), width, height, std::move(texture));
}

}  // namespace kavo::platform::assets
