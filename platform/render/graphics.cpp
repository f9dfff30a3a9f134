/*
 * Turns each blit into a record in the current world's trace instead of drawing it; both overloads
 * end in one checked call, so a blit that fails a check leaves no record.
 */
#include "platform/render/graphics.h"

#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo::platform::render {

namespace {

void CheckAlive(const EngineObject* o, const char* what) {
    if (o && !o->IsAlive()) throw ArgumentError(Format("Blit: the {0} {1} is destroyed", what, o->Name()));
}

}  // namespace

void Graphics::Blit(assets::Texture* source, RenderTexture* destination) {
    Blit(source, destination, nullptr, -1);
}

void Graphics::Blit(assets::Texture* source, RenderTexture* destination, Material* material, int pass) {
    CheckAlive(source, "source");
    CheckAlive(destination, "destination");
    CheckAlive(material, "material");
    // Without a material the pass is not checked, as it is stored as -1 anyway. A 2-pass material
    // accepts -1, 0 and 1, and throws for 2.
    if (material && (pass < -1 || pass >= material->PassCount()))
        throw ArgumentError(Format("Blit: the material {0} has no pass {1}", material->Name(), pass));
    BlitTrace::Current().Add({Handle<assets::Texture>(source), Handle<RenderTexture>(destination),
                              Handle<Material>(material), material ? pass : -1});
}

void BlitTrace::Add(BlitRecord record) {
    ++m_total;
    m_records.push_back(std::move(record));
    // Runs after the record is stored, so the observer already finds it in Records() and
    // TotalCount().
    if (m_observer) m_observer(m_records.back());
}

}  // namespace kavo::platform::render
