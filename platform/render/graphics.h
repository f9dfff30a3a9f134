// Blits, recorded: the headless engine draws nothing, so a blit is an entry in the world's blit trace (what
// was drawn from where into where, with which material and pass). The trace holds the blits of the current
// frame: the render stage starts it afresh (keeping its memory, so steady frames allocate nothing), and
// TotalCount() counts every blit of the world. An optional observer sees each blit as it happens, to read a
// material's values at that moment (a blur sets its properties between blits).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/assets/texture.h"
#include "platform/core/engine_object.h"
#include "platform/render/material.h"
#include "platform/render/render_texture.h"
#include "platform/runtime/world.h"

namespace kavo::platform::render {

struct BlitRecord {
    Handle<assets::Texture> source;
    Handle<RenderTexture> destination;  // absent: the screen
    Handle<Material> material;          // absent: a plain copy
    int pass = -1;                      // -1: every pass of the material
};

class Graphics {
  public:
    // Copies `source` into `destination` (null: the screen).
    static void Blit(assets::Texture* source, RenderTexture* destination);
    // Draws `source` into `destination` through `material`'s pass `pass` (-1: every pass). Throws
    // ArgumentError for a destroyed texture or material, or a pass the material does not have.
    static void Blit(assets::Texture* source, RenderTexture* destination, Material* material, int pass = -1);
};

class BlitTrace final : public WorldService {
  public:
    static BlitTrace& Current() { return World::Current().Service<BlitTrace>(); }
    const std::vector<BlitRecord>& Records() const { return m_records; }
    size_t TotalCount() const { return m_total; }
    // Forgets this frame's records (the total stays).
    void Clear() { m_records.clear(); }
    // Called with every blit as it is recorded; null to stop.
    void SetObserver(std::function<void(const BlitRecord&)> observer) { m_observer = std::move(observer); }

  private:
    friend class Graphics;
    void Add(BlitRecord record);
    std::vector<BlitRecord> m_records;
    std::function<void(const BlitRecord&)> m_observer;
    size_t m_total = 0;
};

}  // namespace kavo::platform::render
