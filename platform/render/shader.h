// Shaders by name: a per-world registry of the shaders the game can find. Nothing is compiled; a shader is a
// name and a number of passes, and a material made from it records what is set on it.
//
// Built in (every world starts with them): "UI/Default" (1 pass), "KAVO/UIEffect" (1 pass),
// "KAVOShader/KAVOCameraGaussianBlur" (2 passes: one per blur direction) and
// "KAVOShader/KAVOCameraMotionBlur" (1 pass). Tests remove one to see the missing-shader paths.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/runtime_object.h"
#include "platform/runtime/world.h"

namespace kavo::platform::render {

class Shader final : public RuntimeObject {
  public:
    Shader(std::string name, int passCount) : RuntimeObject(std::move(name)), m_passCount(passCount) {}
    int PassCount() const { return m_passCount; }

    // The shader of that name in the current world, or null.
    static Shader* Find(std::string_view name);

  private:
    int m_passCount;
};

class ShaderRegistry final : public WorldService {
  public:
    ShaderRegistry();
    static ShaderRegistry& Current() { return World::Current().Service<ShaderRegistry>(); }

    Shader* Find(std::string_view name) const;
    // Adds a shader, or replaces the one of that name (which is destroyed). Throws ArgumentError for an
    // empty name or fewer than 1 pass.
    Shader& Add(std::string name, int passCount = 1);
    // Destroys and forgets the shader of that name; false when there is none.
    bool Remove(std::string_view name);
    size_t Count() const { return m_shaders.size(); }

  private:
    std::vector<std::shared_ptr<Shader>> m_shaders;
};

}  // namespace kavo::platform::render
