/*
 * Finds the graphics under a screen point and lists them front-most first. Raycast drops those
 * that are no target, inactive, off the point or filtered out, sorts the rest by canvas and then
 * by place in the hierarchy, and writes them to the results. DrawsBefore supplies the hierarchy
 * order, where what is drawn later lies further in front. The hits are gathered in a member that
 * each call clears, so a raycast filter must not start another raycast on the same raycaster.
 */
#include "platform/ui/event_system/graphic_raycaster.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform_utility.h"

namespace kavo::platform::ui {

namespace {

// Counts the parents above `o`, which must not be null: 0 for a root, 2 for a grandchild.
int DepthOf(const SceneObject* o) {
    int depth = 0;
    for (; o->Parent(); o = o->Parent())
        ++depth;
    return depth;
}

// The order of two roots: by scene (load order), then among the scene's roots.
bool RootBefore(const SceneObject& a, const SceneObject& b) {
    const Scene* sa = a.GetScene();
    const Scene* sb = b.GetScene();
    if (sa != sb) return (sa ? sa->Id() : 0) < (sb ? sb->Id() : 0);
    return a.GetSiblingIndex() < b.GetSiblingIndex();
}

bool InRect(const RectTransform& rt, Vector3 local) {
    const Rect r = rt.GetRect();
    // Edges included, as the engine's rect test on screen points.
    return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

// Outside any canvas: the screen point itself, as a world point on the plane z = 0.
bool Contains(const Graphic& g, Vector2 screenPoint) {
    const RectTransform* rt = g.GetSceneObject()->GetRectTransform();
    if (!rt) return false;
    // The point is taken into the rectangle's own space, so a rotated or scaled rectangle is
    // tested as a plain one.
    return InRect(*rt, rt->InverseTransformPoint({screenPoint.x, screenPoint.y, 0}));
}

}  // namespace

GraphicRaycaster::GraphicRaycaster() {
    m_hits.reserve(16);
}

// Lifts the deeper object to the depth of the other, then both together until they are siblings,
// whose index decides. A label below a panel's first child, against the panel's second child, is
// lifted to that first child and so draws before. An object never draws before itself, as
// std::sort requires of its ordering.
bool GraphicRaycaster::DrawsBefore(const SceneObject& a, const SceneObject& b) {
    if (&a == &b) return false;
    const SceneObject* x = &a;
    const SceneObject* y = &b;
    int dx = DepthOf(x);
    int dy = DepthOf(y);
    // An ancestor draws before its descendants.
    while (dx > dy) {
        x = x->Parent();
        --dx;
        // The climb from `a` arrived at `b`, so `a` lies below `b` and draws after it.
        if (x == y) return false;
    }
    while (dy > dx) {
        y = y->Parent();
        --dy;
        if (y == x) return true;
    }
    // Ends at the roots at the latest, where both parents are null.
    while (x->Parent() != y->Parent()) {
        x = x->Parent();
        y = y->Parent();
    }
    if (!x->Parent()) return RootBefore(*x, *y);
    return x->GetSiblingIndex() < y->GetSiblingIndex();
}

void GraphicRaycaster::Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results,
                               render::Camera* eventCamera) {
    // Cleared before the early return, so without a registry the caller gets an empty list and not
    // its old contents.
    results.clear();
    m_hits.clear();
    const GraphicRegistry* registry = World::Current().FindService<GraphicRegistry>();
    if (!registry) return;
    const CanvasRegistry* canvases = World::Current().FindService<CanvasRegistry>();
    for (size_t i = 0; i < registry->Count(); ++i) {
        Graphic* g = registry->At(i);
        if (!g->RaycastTarget() || !g->IsActiveAndEnabled()) continue;
        Canvas* canvas = canvases ? canvases->RootCanvasOf(*g->GetSceneObject()) : nullptr;
        // A canvas brings its own camera; the caller's eventCamera serves only graphics outside
        // any canvas.
        render::Camera* camera = canvas ? canvas->EventCamera() : eventCamera;
        if (canvas) {
            const RectTransform* rt = g->GetSceneObject()->GetRectTransform();
            if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, camera))
                continue;
        } else if (!Contains(*g, screenPoint)) {
            continue;
        }
        if (!g->PassesRaycastFilters(screenPoint, camera)) continue;
        m_hits.push_back({g, canvas, camera});
    }
    if (m_hits.size() > 1)
        std::sort(m_hits.begin(), m_hits.end(), [](const Hit& ha, const Hit& hb) {
            // Canvases in their order, graphics outside any canvas behind them all.
            if (ha.canvas != hb.canvas) {
                // The two differ, so at most one is null here, and the graphic that has a canvas
                // goes first.
                if (!ha.canvas || !hb.canvas) return ha.canvas != nullptr;
                // Asked both ways, because two canvases may tie; the hierarchy then decides below.
                if (CanvasRegistry::InFront(*ha.canvas, *hb.canvas)) return true;
                if (CanvasRegistry::InFront(*hb.canvas, *ha.canvas)) return false;
            }
            const Graphic* a = ha.graphic;
            const Graphic* b = hb.graphic;
            // Front-most first; two graphics on one object keep component order, the later in front.
            const SceneObject& oa = *a->GetSceneObject();
            const SceneObject& ob = *b->GetSceneObject();
            if (&oa == &ob) {
                for (const auto& c : oa.Components()) {
                    // The component met first is the earlier one and lies behind, so `a` does not
                    // go first.
                    if (c == a) return false;
                    if (c == b) return true;
                }
                return false;
            }
            // The arguments are swapped because DrawsBefore orders from back to front and the
            // results run from front to back.
            return DrawsBefore(ob, oa);
        });
    for (size_t i = 0; i < m_hits.size(); ++i) {
        RaycastResult r;
        r.gameObject = Handle<SceneObject>(m_hits[i].graphic->GetSceneObject());
        r.graphic = m_hits[i].graphic;
        r.screenPosition = screenPoint;
        // Index 0 is the front-most hit, the one EventSystem::Process takes as the object under
        // the pointer.
        r.index = static_cast<int>(i);
        r.eventCamera = m_hits[i].camera;
        results.push_back(std::move(r));
    }
}

}  // namespace kavo::platform::ui
