/*
 * Lends out render textures by size and depth and takes them back for reuse. The pool keeps the
 * textures it made, lent or free, in one list, where m_temporary marks those on loan and
 * m_outstanding counts them. Get and Release change the flag and the count together, and
 * FreeCount() relies on that.
 */
#include "platform/render/render_texture.h"

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/engine/log.h"

namespace kavo::platform::render {

namespace {

void CheckRenderSize(int width, int height, int depthBits) {
    if (width < 1 || height < 1)
        throw ArgumentError(Format("A render texture cannot be {0}x{1} pixels", width, height));
    if (depthBits != 0 && depthBits != 16 && depthBits != 24 && depthBits != 32)
        throw ArgumentError(Format("A render texture cannot have a {0}-bit depth buffer", depthBits));
}

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : Texture(Named{}, "RenderTexture", width, height), m_depth(depthBits) {
    CheckRenderSize(width, height, depthBits);
}

Handle<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBits) {
    return RenderTexturePool::Current().Get(width, height, depthBits);
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
    if (IsAbsent(texture)) return;
    RenderTexturePool::Current().Release(texture);
}

RenderTexturePool::~RenderTexturePool() {
    // Destroys the textures still on loan as well as the free ones.
    for (auto& t : m_textures)
        t->Destroy();
}

Handle<RenderTexture> RenderTexturePool::Get(int width, int height, int depthBits) {
    // Checked before counting, so a refused size does not raise Requests().
    CheckRenderSize(width, height, depthBits);
    ++m_requests;
    for (auto& t : m_textures) {
        // Only an exact match is reused: a free 256x256 texture does not serve a 128x128 request.
        if (t->m_temporary || t->Width() != width || t->Height() != height || t->m_depth != depthBits)
            continue;
        t->m_temporary = true;
        // The last borrower may have changed these modes, and the next must not inherit them.
        t->SetFilterMode(assets::FilterMode::Bilinear);
        t->SetWrapMode(assets::TextureWrapMode::Repeat);
        ++m_outstanding;
        return Handle<RenderTexture>(t);
    }
    auto made = std::make_shared<RenderTexture>(width, height, depthBits);
    // The creation count numbers the name, so a world's first texture at 640x360 is "TempBuffer 1
    // 640x360".
    made->SetName(Format("TempBuffer {0} {1}x{2}", ++m_created, width, height));
    made->m_temporary = true;
    m_textures.push_back(made);
    ++m_outstanding;
    return Handle<RenderTexture>(made);
}

void RenderTexturePool::Release(RenderTexture* texture) {
    for (auto& t : m_textures) {
        if (t.get() != texture) continue;
        // A second release of the same texture ends in the error log, so m_outstanding is not
        // lowered twice.
        if (!t->m_temporary) break;
        t->m_temporary = false;
        --m_outstanding;
        return;
    }
    Log::Error(Format("{0} is not an outstanding temporary render texture", texture->Name()));
}

void RenderTexturePool::ReleaseUnused() {
    std::erase_if(m_textures, [](const std::shared_ptr<RenderTexture>& t) {
        // Textures on loan stay listed, so m_outstanding needs no change and they can still be
        // released later.
        if (t->m_temporary) return false;
        t->Destroy();
        return true;
    });
}

}  // namespace kavo::platform::render
