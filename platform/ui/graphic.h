// Interface graphics: state-holding stand-ins of the toolkit's visible widgets. Nothing is drawn; the
// components keep what a renderer would read, and documents set it through their serialised fields.
//
// The overridable surface of a graphic (what the input block and the effect components replace):
//   RaycastTarget / SetRaycastTarget      whether pointer raycasts may hit it
//   SetAllDirty and the three it runs     requests to rebuild layout, vertices or material (counted)
//   MaterialForRendering                  the material slot (or the default) passed through every active and
//                                         enabled IMaterialModifier on the object, in component order
//   MainTexture                           the texture drawn (none by default)
//   OnPopulateMesh                        the mesh fill: a quad of the rect by default
// Raycast filters (ICanvasRaycastFilter) on the object and its ancestors decide the location test; a graphic
// may implement the filter itself. An enabled graphic on an active object is in its world's graphic
// registry, which the raycaster walks; a subclass that overrides OnEnable / OnDisable calls the base.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/document/serialized_fields.h"
#include "platform/engine/color.h"
#include "platform/engine/vector.h"
#include "platform/layout/canvas_update_registry.h"
#include "platform/runtime/world.h"
#include "platform/scene/component.h"

namespace kavo::platform::assets {
class Texture;
}
namespace kavo::platform::render {
class Camera;
class Material;
}  // namespace kavo::platform::render

namespace kavo::platform::ui {

class Graphic;

// Decides whether a raycast at a screen point may hit the graphics at and below its object.
class ICanvasRaycastFilter {
  public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, render::Camera* eventCamera) const = 0;
};

// Replaces the material a graphic renders with; may return `baseMaterial` itself.
class IMaterialModifier {
  public:
    virtual ~IMaterialModifier() = default;
    virtual render::Material* GetModifiedMaterial(render::Material* baseMaterial) = 0;
};

// The mesh a graphic fills: vertices (position in the rect's local space, colour) and triangles.
class VertexHelper {
  public:
    struct Vertex {
        Vector3 position;
        Color color;
    };
    void Clear() {
        m_vertices.clear();
        m_indices.clear();
    }
    void AddVert(Vector3 position, Color color) { m_vertices.push_back({position, color}); }
    void AddTriangle(int a, int b, int c) { m_indices.insert(m_indices.end(), {a, b, c}); }
    int CurrentVertCount() const { return static_cast<int>(m_vertices.size()); }
    int CurrentIndexCount() const { return static_cast<int>(m_indices.size()); }
    const std::vector<Vertex>& Vertices() const { return m_vertices; }

  private:
    std::vector<Vertex> m_vertices;
    std::vector<int> m_indices;
};

// The enabled graphics of one world, in no particular order (the raycaster sorts what it hits).
class GraphicRegistry final : public WorldService {
  public:
    static GraphicRegistry& Current() { return World::Current().Service<GraphicRegistry>(); }
    size_t Count() const { return m_graphics.size(); }
    Graphic* At(size_t i) const { return m_graphics[i]; }

  private:
    friend class Graphic;
    void Add(Graphic& g);
    void Remove(Graphic& g);
    std::vector<Graphic*> m_graphics;
};

// The base of the visible widgets.
class Graphic : public Behaviour {
  public:
    ~Graphic() override;

    kavo::Color GetColor() const { return m_color; }
    void SetColor(kavo::Color color);
    virtual bool RaycastTarget() const { return m_raycastTarget; }
    virtual void SetRaycastTarget(bool value) { m_raycastTarget = value; }

    // The material slot: what was set, or null for the default.
    render::Material* GetMaterial() const;
    void SetMaterial(const Handle<render::Material>& material);
    // The slot's material, or the shared default interface material.
    render::Material* MaterialOrDefault() const;
    virtual render::Material* MaterialForRendering();
    virtual assets::Texture* MainTexture() const { return nullptr; }

    // Rebuild requests; counted, and cleared by Rebuild.
    virtual void SetAllDirty();
    // Also marks the layout of the graphic's rect for rebuild (a text or image that changes size moves its
    // group's children).
    virtual void SetLayoutDirty();
    virtual void SetVerticesDirty() {
        ++m_verticesDirty;
        QueueRebuild();
    }
    virtual void SetMaterialDirty() {
        ++m_materialDirty;
        QueueRebuild();
    }
    int LayoutDirtyCount() const { return m_layoutDirty; }
    int VerticesDirtyCount() const { return m_verticesDirty; }
    int MaterialDirtyCount() const { return m_materialDirty; }
    // What the canvas update does: fills the mesh (when vertices are dirty) and takes the material for
    // rendering (when the material is dirty), then clears the requests. A vertices or material request on
    // an enabled graphic of an active object queues it for the next canvas update's graphic rebuild.
    void Rebuild();
    const VertexHelper& Mesh() const { return m_mesh; }
    // The material the last Rebuild took (null before).
    render::Material* RenderedMaterial() const { return m_renderedMaterial; }

    // The raycaster's test beyond the rect: every active and enabled ICanvasRaycastFilter on the object and
    // its ancestors accepts the point (an enabled canvas group answers with its blocks-raycasts switch; one
    // that ignores parent groups stops the groups above it from being asked).
    bool PassesRaycastFilters(Vector2 screenPoint, render::Camera* eventCamera) const;

    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(FieldList<Graphic>& f);

  protected:
    Graphic() = default;
    virtual void OnPopulateMesh(VertexHelper& vh);

  private:
    friend class GraphicRegistry;

    // The graphic's entry in the canvas update's graphic queue: a member of its own, because the element
    // interface's transform accessor would clash with the component's.
    class RebuildElement final : public layout::ICanvasElement {
      public:
        explicit RebuildElement(Graphic& graphic) : m_graphic(graphic) {}
        RebuildElement(const RebuildElement&) = delete;
        RebuildElement& operator=(const RebuildElement&) = delete;
        void Rebuild(layout::CanvasUpdate executing) override;
        Transform* GetTransform() const override;

      private:
        Graphic& m_graphic;
    };
    void QueueRebuild();

    kavo::Color m_color = kavo::Color::white();
    bool m_raycastTarget = true;
    Handle<render::Material> m_material;
    int m_layoutDirty = 0;
    int m_verticesDirty = 0;
    int m_materialDirty = 0;
    VertexHelper m_mesh;
    render::Material* m_renderedMaterial = nullptr;
    size_t m_registryIndex = static_cast<size_t>(-1);
    RebuildElement m_rebuildElement{*this};
};

// A graphic that a mask may clip. There is no masking in the headless engine, so its own material
// modification passes the material through.
class MaskableGraphic : public Graphic, public IMaterialModifier {
  public:
    bool Maskable() const { return m_maskable; }
    void SetMaskable(bool value);
    render::Material* GetModifiedMaterial(render::Material* baseMaterial) override { return baseMaterial; }

    static void DescribeFields(FieldList<MaskableGraphic>& f);

  protected:
    MaskableGraphic() = default;

  private:
    bool m_maskable = true;
};

}  // namespace kavo::platform::ui
