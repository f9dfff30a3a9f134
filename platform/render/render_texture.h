// Render textures: textures a camera or a blit draws into. They hold no pixels in the headless engine; what
// was drawn into them is the blit trace (graphics.h).
//
// Made two ways:
//   - `std::make_shared<RenderTexture>(w, h, depth)`: owned by the caller, who destroys it when done.
//   - `RenderTexture::GetTemporary(w, h, depth)`: from the world's temporary pool, handed back with
//     ReleaseTemporary. A released texture is kept for the next request of the same size and depth (with
//     its filter and wrap modes back at their defaults), so a frame that takes and gives back the same
//     textures as the frame before makes none. Outstanding() is what has been taken and not given back.
// The pool is a per-world registry: a new world starts with an empty one, and the old world's textures are
// destroyed with it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/texture.h"
#include "platform/core/engine_object.h"
#include "platform/runtime/world.h"

namespace kavo::platform::render {

class RenderTexture final : public assets::Texture {
  public:
    static constexpr std::string_view kTypeName = "RenderTexture";
    // Throws ArgumentError unless both sizes are at least 1 and the depth is 0, 16, 24 or 32 bits.
    RenderTexture(int width, int height, int depthBits = 0);
    std::string_view TypeName() const override { return kTypeName; }

    int Depth() const { return m_depth; }
    // Taken from the temporary pool (and not yet given back).
    bool IsTemporary() const { return m_temporary; }

    // A texture from the current world's temporary pool; the same size rules as the constructor.
    static Handle<RenderTexture> GetTemporary(int width, int height, int depthBits = 0);
    // Gives a temporary texture back. Null (or destroyed) does nothing; a texture that is not an
    // outstanding temporary is refused with an error log.
    static void ReleaseTemporary(RenderTexture* texture);
    static void ReleaseTemporary(const Handle<RenderTexture>& texture) { ReleaseTemporary(texture.Get()); }

  private:
    friend class RenderTexturePool;
    int m_depth;
    bool m_temporary = false;
};

class RenderTexturePool final : public WorldService {
  public:
    ~RenderTexturePool() override;
    static RenderTexturePool& Current() { return World::Current().Service<RenderTexturePool>(); }

    Handle<RenderTexture> Get(int width, int height, int depthBits);
    void Release(RenderTexture* texture);
    // Taken and not given back.
    int Outstanding() const { return m_outstanding; }
    // Kept for reuse.
    int FreeCount() const { return static_cast<int>(m_textures.size()) - m_outstanding; }
    // Every request so far, and how many of them needed a new texture.
    int Requests() const { return m_requests; }
    int Created() const { return m_created; }
    // Destroys the free textures.
    void ReleaseUnused();

  private:
    std::vector<std::shared_ptr<RenderTexture>> m_textures;
    int m_outstanding = 0;
    int m_requests = 0;
    int m_created = 0;
};

}  // namespace kavo::platform::render
