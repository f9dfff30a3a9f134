// The canvas-update registry: what is rebuilt at the world's canvas-update stage (after the LateUpdate
// hooks, before rendering), once per frame.
//
//   layout queue    elements registered for a layout rebuild, sorted by depth (fewer ancestors first, then
//                   in registration order), run through Prelayout, Layout and PostLayout, each phase over
//                   the whole queue; then LayoutComplete() on each and the queue is emptied.
//   graphic queue   then elements registered for a graphic rebuild, through PreRender and LatePreRender;
//                   GraphicUpdateComplete() on each; emptied.
// An element registered while its queue runs joins the phases still to come. One unregistered while its
// queue runs is skipped from then on. An element that is an engine object is skipped once destroyed; any
// other element must unregister before it goes. Registering twice queues once. An exception escaping an
// element is logged and the others still run. Per world (a WorldService); the queues keep their storage,
// so a frame that rebuilds allocates nothing once warm.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/runtime/world.h"
#include "platform/scene/transform.h"

namespace kavo::platform::layout {

enum class CanvasUpdate {
    Prelayout = 0,
    Layout = 1,
    PostLayout = 2,
    PreRender = 3,
    LatePreRender = 4,
    MaxUpdateValue = 5
};

class ICanvasElement {
  public:
    virtual ~ICanvasElement() = default;
    virtual void Rebuild(CanvasUpdate executing) = 0;
    // The rect the element works on (its depth orders the layout queue); null sorts first.
    virtual Transform* GetTransform() const = 0;
    virtual void LayoutComplete() {}
    virtual void GraphicUpdateComplete() {}
    // True once the element must not be called any more.
    virtual bool IsDestroyed() const { return false; }
    // Elements with the same key are the same queue entry (a layout root is queued once, whoever asks).
    virtual const void* RebuildKey() const { return this; }
};

class CanvasUpdateRegistry final : public WorldService {
  public:
    CanvasUpdateRegistry() = default;
    ~CanvasUpdateRegistry() override = default;

    // The current world's registry.
    static CanvasUpdateRegistry& Instance();

    // False when an element of the same key is already queued.
    static bool RegisterCanvasElementForLayoutRebuild(ICanvasElement& element);
    static bool TryRegisterCanvasElementForLayoutRebuild(ICanvasElement& element) {
        return RegisterCanvasElementForLayoutRebuild(element);
    }
    static bool RegisterCanvasElementForGraphicRebuild(ICanvasElement& element);
    static bool TryRegisterCanvasElementForGraphicRebuild(ICanvasElement& element) {
        return RegisterCanvasElementForGraphicRebuild(element);
    }
    // Takes the element out of both queues.
    static void UnRegisterCanvasElementForRebuild(ICanvasElement& element);
    static bool IsRebuildingLayout();
    static bool IsRebuildingGraphics();
    // Runs the update now (the canvases' forced update). Nothing while an update is already running.
    static void ForceUpdateCanvases();

    bool IsQueuedForLayout(const ICanvasElement& element) const;
    // Whether an element of this rebuild key is in the layout queue.
    bool IsLayoutKeyQueued(const void* key) const;
    int LayoutQueueCount() const;
    int GraphicQueueCount() const;
    // Both queues, as the canvas-update stage runs them.
    void PerformUpdate();

    void RunStage(WorldStage stage) override;
    unsigned Stages() const override { return 1u << static_cast<int>(WorldStage::CanvasUpdate); }

  private:
    struct Entry {
        ICanvasElement* element = nullptr;  // null once unregistered
        Handle<EngineObject> object;        // set when the element is an engine object
        bool isObject = false;
        int depth = 0;
        uint64_t seq = 0;
    };
    static bool Alive(const Entry& e);
    bool Add(std::vector<Entry>& queue, ICanvasElement& element);
    void Run(std::vector<Entry>& queue, CanvasUpdate phase);

    std::vector<Entry> m_layoutQueue;
    std::vector<Entry> m_graphicQueue;
    uint64_t m_seq = 0;
    bool m_performingLayout = false;
    bool m_performingGraphics = false;
    bool m_performing = false;
};

}  // namespace kavo::platform::layout
