// Mark-for-rebuild and forced rebuild of layout trees.
//
// A layout tree is a rect with its layout components and, below each layout group, its children. A rebuild
// of a tree runs four passes over it:
//   CalculateLayoutInputHorizontal   children before parents (the elements of every object reached)
//   SetLayoutHorizontal              parents before children (self controllers first on each object)
//   CalculateLayoutInputVertical     children before parents
//   SetLayoutVertical                parents before children
// The input passes go down through every object that has a layout element or group; the control passes
// go down only below objects with a controller (a child that is its own controller is reached from there,
// or is the root of its own tree).
//
// MarkLayoutForRebuild(rect) finds the layout root (the topmost rect above `rect` reached through
// active layout groups, else `rect` itself when it has a layout controller) and queues it in the canvas-
// update registry; the rebuild then runs at the canvas-update stage, once per root however often it was
// marked. ForceRebuildLayoutImmediate(rect) rebuilds the tree of `rect` now.
#pragma once

#include "platform/layout/canvas_update_registry.h"
#include "platform/scene/transform.h"

namespace kavo::platform::layout {

class LayoutRebuilder final : public ICanvasElement {
  public:
    explicit LayoutRebuilder(RectTransform* root = nullptr) : m_toLayout(root) {}

    static void MarkLayoutForRebuild(RectTransform& rect);
    static void ForceRebuildLayoutImmediate(RectTransform& rect);
    // Marks the rect of `component`'s object, when it has one; with `whileActive` only while the component
    // is active and enabled (a setting changed on a disabled component has no layout to redo).
    static void MarkLayoutOf(const Component& component, bool whileActive);

    void Rebuild(CanvasUpdate executing) override;
    Transform* GetTransform() const override { return m_toLayout.Get(); }
    void LayoutComplete() override;
    // A queued rebuilder always completes, so that it goes back to its pool; a root destroyed meanwhile
    // is simply not rebuilt.
    bool IsDestroyed() const override { return false; }
    const void* RebuildKey() const override { return m_toLayout.GetEvenIfDestroyed(); }

    RectTransform* Root() const { return m_toLayout.Get(); }
    void SetRoot(RectTransform* root) { m_toLayout = Handle<RectTransform>(root); }

  private:
    Handle<RectTransform> m_toLayout;
};

}  // namespace kavo::platform::layout
