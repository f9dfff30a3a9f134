/*
 * Holds a material's shader name, pass count, keywords and values, with a separate map for each
 * value type. A getter reads only the map of its own type and falls back to a zero value.
 * HasProperty searches all five maps, so it tells an unset name from a stored zero.
 */
#include "platform/render/material.h"

#include "platform/render/shader.h"

namespace kavo::platform::render {

namespace {
// Searches without inserting, so reading an unset name does not make HasProperty true.
template <class M>
auto ValueOr(const M& map, std::string_view name) -> typename M::mapped_type {
    const auto it = map.find(name);
    return it == map.end() ? typename M::mapped_type{} : it->second;
}
}  // namespace

// The base is initialised before m_shader, so the name is still whole when the base reads it and
// can be moved afterwards.
Material::Material(std::string shaderName) : RuntimeObject(shaderName), m_shader(std::move(shaderName)) {}

// Copies the shader's name and pass count and keeps no link to it, so removing or replacing the
// shader later leaves this material's values unchanged.
Material::Material(const Shader& shader)
    : RuntimeObject(shader.Name()), m_shader(shader.Name()), m_passCount(shader.PassCount()) {}

// The base is built afresh from the name, not copied from the other object.
Material::Material(const Material& other)
    : RuntimeObject(other.Name()),
      m_shader(other.m_shader),
      m_passCount(other.m_passCount),
      m_keywords(other.m_keywords),
      m_floats(other.m_floats),
      m_ints(other.m_ints),
      m_colors(other.m_colors),
      m_vectors(other.m_vectors),
      m_textures(other.m_textures) {}

void Material::DisableKeyword(std::string_view keyword) {
    // Erases through the iterator because std::set has no erase by string_view key before C++23.
    if (auto it = m_keywords.find(keyword); it != m_keywords.end()) m_keywords.erase(it);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return m_keywords.find(keyword) != m_keywords.end();
}

bool Material::HasProperty(std::string_view name) const {
    return m_floats.find(name) != m_floats.end() || m_ints.find(name) != m_ints.end() ||
           m_colors.find(name) != m_colors.end() || m_vectors.find(name) != m_vectors.end() ||
           m_textures.find(name) != m_textures.end();
}

float Material::GetFloat(std::string_view name) const {
    return ValueOr(m_floats, name);
}
int Material::GetInt(std::string_view name) const {
    return ValueOr(m_ints, name);
}
Color Material::GetColor(std::string_view name) const {
    return ValueOr(m_colors, name);
}
Vector4 Material::GetVector(std::string_view name) const {
    return ValueOr(m_vectors, name);
}
Handle<assets::Texture> Material::GetTexture(std::string_view name) const {
    return ValueOr(m_textures, name);
}

}  // namespace kavo::platform::render
