/*
 * Keeps the world's shaders in a list searched by name, filled at the start with the built-in
 * ones.
 */
#include "platform/render/shader.h"

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo::platform::render {

Shader* Shader::Find(std::string_view name) {
    return ShaderRegistry::Current().Find(name);
}

ShaderRegistry::ShaderRegistry() {
    Add("UI/Default", 1);
    Add("KAVO/UIEffect", 1);
    Add("KAVOShader/KAVOCameraGaussianBlur", 2);
    Add("KAVOShader/KAVOCameraMotionBlur", 1);
}

Shader* ShaderRegistry::Find(std::string_view name) const {
    for (const auto& s : m_shaders)
        if (s->Name() == name) return s.get();
    return nullptr;
}

Shader& ShaderRegistry::Add(std::string name, int passCount) {
    // Both checks come before Remove, so a refused Add leaves an existing shader of that name in
    // place.
    if (name.empty()) throw ArgumentError("A shader needs a name");
    if (passCount < 1)
        throw ArgumentError(Format("The shader '{0}' needs at least 1 pass, not {1}", name, passCount));
    // Dropping any earlier shader of this name keeps names unique, so Find has at most one match.
    // It must run before the next line moves the name away.
    Remove(name);
    m_shaders.push_back(std::make_shared<Shader>(std::move(name), passCount));
    return *m_shaders.back();
}

bool ShaderRegistry::Remove(std::string_view name) {
    const auto it =
        std::find_if(m_shaders.begin(), m_shaders.end(), [&](const auto& s) { return s->Name() == name; });
    if (it == m_shaders.end()) return false;
    (*it)->Destroy();
    // Comes after Destroy because erasing invalidates the iterator.
    m_shaders.erase(it);
    return true;
}

}  // namespace kavo::platform::render
