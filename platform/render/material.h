// A material: a shader by name and the values set on it, recorded for inspection (nothing is drawn).
// Made at run time; destroy it when done (RuntimeObject::Destroy).
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/assets/runtime_object.h"
#include "platform/assets/texture.h"
#include "platform/engine/color.h"
#include "platform/engine/vector.h"

namespace kavo::platform::render {

class Shader;

class Material : public RuntimeObject {
  public:
    explicit Material(std::string shaderName);
    // A material of `shader` (named after it, as the engine names a new material).
    explicit Material(const Shader& shader);
    // A copy with the same shader, keywords and values.
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    const std::string& ShaderName() const { return m_shader; }
    // The shader's passes (1 for a material made from a name only).
    int PassCount() const { return m_passCount; }

    void EnableKeyword(std::string_view keyword) { m_keywords.emplace(keyword); }
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::set<std::string, std::less<>>& Keywords() const { return m_keywords; }

    void SetFloat(std::string_view name, float value) { m_floats[std::string(name)] = value; }
    void SetInt(std::string_view name, int value) { m_ints[std::string(name)] = value; }
    void SetColor(std::string_view name, Color value) { m_colors[std::string(name)] = value; }
    void SetVector(std::string_view name, Vector4 value) { m_vectors[std::string(name)] = value; }
    void SetTexture(std::string_view name, const Handle<assets::Texture>& value) {
        m_textures[std::string(name)] = value;
    }
    bool HasProperty(std::string_view name) const;
    // The value set under `name`, or the type's zero when none was.
    float GetFloat(std::string_view name) const;
    int GetInt(std::string_view name) const;
    Color GetColor(std::string_view name) const;
    Vector4 GetVector(std::string_view name) const;
    Handle<assets::Texture> GetTexture(std::string_view name) const;

  private:
    std::string m_shader;
    int m_passCount = 1;
    std::set<std::string, std::less<>> m_keywords;
    std::map<std::string, float, std::less<>> m_floats;
    std::map<std::string, int, std::less<>> m_ints;
    std::map<std::string, Color, std::less<>> m_colors;
    std::map<std::string, Vector4, std::less<>> m_vectors;
    std::map<std::string, Handle<assets::Texture>, std::less<>> m_textures;
};

}  // namespace kavo::platform::render
