/*
 * Finds the root of a changed layout tree, queues one rebuild for it and runs the four passes when
 * the registry calls back. Marking climbs from the changed rect to its root, and a pooled
 * rebuilder carries that root through the queue until LayoutComplete returns it. Calculate and
 * Control are the two tree walks, and Rebuild alternates them so that widths are settled before
 * heights are measured.
 */
#include "platform/layout/layout_rebuilder.h"

#include <memory>
#include <vector>

#include "platform/layout/layout_interfaces.h"
#include "platform/layout/layout_utility.h"
#include "platform/scene/scene_object.h"

namespace kavo::platform::layout {

namespace {

// Rebuilders waiting in the registry's queue, reused from frame to frame.
class RebuilderPool final : public WorldService {
  public:
    // m_all owns the rebuilders and m_free lists the idle ones. A new one is created only when
    // none is idle, so the pool grows to the largest number in use at once.
    LayoutRebuilder* Take(RectTransform* root) {
        if (m_free.empty()) {
            m_all.push_back(std::make_unique<LayoutRebuilder>());
            m_free.push_back(m_all.back().get());
        }
        LayoutRebuilder* r = m_free.back();
        m_free.pop_back();
        r->SetRoot(root);
        return r;
    }
    void Give(LayoutRebuilder* r) {
        // Clears the root so an idle rebuilder holds no handle to a rect.
        r->SetRoot(nullptr);
        m_free.push_back(r);
    }

  private:
    std::vector<std::unique_ptr<LayoutRebuilder>> m_all;
    std::vector<LayoutRebuilder*> m_free;
};

template <class I>
bool HasParticipating(const SceneObject& o) {
    const auto components = o.Components();
    for (size_t i = 0; i < components.size(); ++i)
        if (dynamic_cast<I*>(components[i]) && LayoutUtility::Participates(*components[i])) return true;
    return false;
}

// Checks the index because the callers fetch the children anew on each step, and a callback may
// have changed them. Both walks ignore a null result.
RectTransform* RectChild(const SceneObject& o, size_t i) {
    const auto children = o.Children();
    return i < children.size() ? children[i]->GetRectTransform() : nullptr;
}

// Recurses before calling the object's own elements, so a parent group can read fresh child sizes.
// An object with neither an active element nor an active group ends the descent, and elements
// beneath it are not reached.
template <class F>
void Calculate(RectTransform* rect, F&& calculate) {
    if (!rect || !rect->IsAlive()) return;
    const SceneObject& o = *rect->GetSceneObject();
    if (!HasParticipating<ILayoutElement>(o) && !HasParticipating<ILayoutGroup>(o)) return;
    for (size_t i = 0; i < o.Children().size(); ++i)
        Calculate(RectChild(o, i), calculate);
    const auto components = o.Components();
    for (size_t i = 0; i < components.size(); ++i) {
        auto* element = dynamic_cast<ILayoutElement*>(components[i]);
        if (element && LayoutUtility::Participates(*components[i])) calculate(*element);
    }
}

template <class F>
void Control(RectTransform* rect, F&& control) {
    if (!rect || !rect->IsAlive()) return;
    const SceneObject& o = *rect->GetSceneObject();
    if (!HasParticipating<ILayoutController>(o)) return;
    // Two sweeps over the components: self controllers first, then the rest. A group therefore
    // divides its rect after a self controller on the same object has resized it.
    for (int selfFirst = 1; selfFirst >= 0; --selfFirst) {
        const auto components = o.Components();
        for (size_t i = 0; i < components.size(); ++i) {
            auto* controller = dynamic_cast<ILayoutController*>(components[i]);
            if (!controller || !LayoutUtility::Participates(*components[i])) continue;
            const bool isSelf = dynamic_cast<ILayoutSelfController*>(components[i]) != nullptr;
            if (isSelf == (selfFirst == 1)) control(*controller);
        }
    }
    for (size_t i = 0; i < o.Children().size(); ++i)
        Control(RectChild(o, i), control);
}

}  // namespace

void LayoutRebuilder::Rebuild(CanvasUpdate executing) {
    if (executing != CanvasUpdate::Layout) return;
    RectTransform* root = m_toLayout.Get();
    if (!root) return;
    Calculate(root, [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); });
    Control(root, [](ILayoutController& c) { c.SetLayoutHorizontal(); });
    // Runs after widths are applied, so an element whose height depends on its width can measure
    // against the final width.
    Calculate(root, [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); });
    Control(root, [](ILayoutController& c) { c.SetLayoutVertical(); });
}

void LayoutRebuilder::LayoutComplete() {
    // From here the next Take may hand this object out with another root, so it must not be used
    // afterwards.
    World::Current().Service<RebuilderPool>().Give(this);
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect) {
    // A world going down lays nothing out again.
    if (!rect.IsAlive() || World::Current().TearingDown()) return;
    RectTransform* root = &rect;
    // Stops at the first parent without a rect or an active group. For a label in group B inside
    // group A under a plain panel, the root is A.
    for (SceneObject* p = rect.GetSceneObject()->Parent(); p; p = p->Parent()) {
        RectTransform* parentRect = p->GetRectTransform();
        if (!parentRect || !HasParticipating<ILayoutGroup>(*p)) break;
        root = parentRect;
    }
    // No group above and no controller here means there is nothing to lay out.
    if (root == &rect && !HasParticipating<ILayoutController>(*rect.GetSceneObject())) return;
    // Marked again while queued (or while its own rebuild resizes it): nothing to add.
    if (CanvasUpdateRegistry::Instance().IsLayoutKeyQueued(root)) return;
    auto& pool = World::Current().Service<RebuilderPool>();
    LayoutRebuilder* rebuilder = pool.Take(root);
    // A rebuilder the registry does not accept goes straight back to the pool.
    if (!CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(*rebuilder)) pool.Give(rebuilder);
}

void LayoutRebuilder::MarkLayoutOf(const Component& component, bool whileActive) {
    if (whileActive && !component.IsActiveAndEnabled()) return;
    const SceneObject* o = component.GetSceneObject();
    if (!o) return;
    if (RectTransform* rect = o->GetRectTransform()) MarkLayoutForRebuild(*rect);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) {
    // Uses a temporary rebuilder, bypassing pool and queue. It starts at the given rect without
    // climbing to groups above, and leaves an already queued rebuild in place.
    LayoutRebuilder(&rect).Rebuild(CanvasUpdate::Layout);
}

}  // namespace kavo::platform::layout
