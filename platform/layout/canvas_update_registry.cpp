/*
 * Rebuilds queued canvas elements in two passes, layout first and then graphics, when the world
 * reaches its canvas-update stage or when an update is forced. Registration adds an entry holding
 * the element, its depth and a sequence number to one of two queues. PerformUpdate sorts the
 * layout queue, runs each phase over a whole queue, sends the completion calls and empties the
 * queue. Elements can register, unregister or be destroyed from inside those calls, so entries are
 * reached by index and checked again before each call.
 */
#include "platform/layout/canvas_update_registry.h"

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/engine/log.h"
#include "platform/scene/scene_object.h"

namespace kavo::platform::layout {

namespace {
// Counts the parents above the element's object: a label inside a panel inside a root gets 2. A
// missing or dead transform gives 0, the same depth as a root object.
int DepthOf(const ICanvasElement& element) {
    const Transform* t = element.GetTransform();
    if (!t || !t->IsAlive()) return 0;
    int depth = 0;
    for (const SceneObject* p = t->GetSceneObject()->Parent(); p; p = p->Parent())
        ++depth;
    return depth;
}

// An element's exception is logged; the queue goes on.
template <class F>
void Guarded(F&& call) {
    // PerformUpdate resets its flags by plain assignments at its end. An exception that got past
    // this point would leave m_performing set, and each later update would return at once.
    try {
        call();
    } catch (...) {
        Log::Error(DescribeCurrentException());
    }
}
}  // namespace

CanvasUpdateRegistry& CanvasUpdateRegistry::Instance() {
    return World::Current().Service<CanvasUpdateRegistry>();
}

// The handle is tested before the element is called: once an engine object is gone the raw pointer
// must not be followed, not even to ask IsDestroyed().
bool CanvasUpdateRegistry::Alive(const Entry& e) {
    if (!e.element) return false;
    if (e.isObject && !e.object) return false;
    return !e.element->IsDestroyed();
}

// Blanked entries don't count as duplicates, so an element unregistered during a run can be queued
// again in the same run.
bool CanvasUpdateRegistry::Add(std::vector<Entry>& queue, ICanvasElement& element) {
    const void* key = element.RebuildKey();
    for (const Entry& e : queue)
        if (e.element && e.element->RebuildKey() == key) return false;
    Entry entry;
    entry.element = &element;
    // The interface is not tied to EngineObject, so the link is looked up at run time. isObject
    // records that a handle was set, which lets Alive tell a destroyed object from an element that
    // never was one.
    if (auto* object = dynamic_cast<EngineObject*>(&element)) {
        entry.isObject = true;
        entry.object = Handle<EngineObject>(object);
    }
    // Depth is taken once, at registration; moving the object to another parent before the update
    // does not change its place in the order.
    entry.depth = DepthOf(element);
    entry.seq = m_seq++;
    queue.push_back(std::move(entry));
    return true;
}

bool CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement& element) {
    auto& r = Instance();
    return r.Add(r.m_layoutQueue, element);
}

bool CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(ICanvasElement& element) {
    auto& r = Instance();
    return r.Add(r.m_graphicQueue, element);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement& element) {
    // FindService rather than Instance(), so that unregistering does not create a registry.
    // Entries are matched by address, not by rebuild key.
    auto* r = World::Current().FindService<CanvasUpdateRegistry>();
    if (!r) return;
    for (auto* queue : {&r->m_layoutQueue, &r->m_graphicQueue}) {
        if (r->m_performing) {
            // A running queue is walked by index: blank the entry instead of moving the others.
            for (Entry& e : *queue)
                if (e.element == &element) e.element = nullptr;
        } else {
            std::erase_if(*queue, [&](const Entry& e) { return e.element == &element; });
        }
    }
}

bool CanvasUpdateRegistry::IsRebuildingLayout() {
    auto* r = World::Current().FindService<CanvasUpdateRegistry>();
    return r && r->m_performingLayout;
}

bool CanvasUpdateRegistry::IsRebuildingGraphics() {
    auto* r = World::Current().FindService<CanvasUpdateRegistry>();
    return r && r->m_performingGraphics;
}

void CanvasUpdateRegistry::ForceUpdateCanvases() {
    // A world that never queued anything has no registry, and a world going down makes none.
    if (auto* r = World::Current().FindService<CanvasUpdateRegistry>()) r->PerformUpdate();
}

bool CanvasUpdateRegistry::IsQueuedForLayout(const ICanvasElement& element) const {
    for (const Entry& e : m_layoutQueue)
        if (e.element == &element) return true;
    return false;
}

bool CanvasUpdateRegistry::IsLayoutKeyQueued(const void* key) const {
    for (const Entry& e : m_layoutQueue)
        if (e.element && e.element->RebuildKey() == key) return true;
    return false;
}

int CanvasUpdateRegistry::LayoutQueueCount() const {
    return static_cast<int>(std::count_if(m_layoutQueue.begin(), m_layoutQueue.end(),
                                          [](const Entry& e) { return e.element != nullptr; }));
}

int CanvasUpdateRegistry::GraphicQueueCount() const {
    return static_cast<int>(std::count_if(m_graphicQueue.begin(), m_graphicQueue.end(),
                                          [](const Entry& e) { return e.element != nullptr; }));
}

void CanvasUpdateRegistry::Run(std::vector<Entry>& queue, CanvasUpdate phase) {
    // By index with the live size: an element registered meanwhile joins this phase too.
    for (size_t i = 0; i < queue.size(); ++i) {
        // Checked in each phase, since an earlier call may have unregistered or destroyed this
        // element.
        if (!Alive(queue[i])) continue;
        // The reference is to the element, not to the queue entry: Rebuild may register another
        // element, and the push_back can move the entries.
        ICanvasElement& element = *queue[i].element;
        Guarded([&] { element.Rebuild(phase); });
    }
}

void CanvasUpdateRegistry::PerformUpdate() {
    // A Rebuild that forces an update lands here and returns, so the queues are never sorted or
    // cleared under a running loop.
    if (m_performing) return;
    m_performing = true;
    m_performingLayout = true;
    // Parents before children; std::sort needs no buffer, the sequence number keeps it stable.
    std::sort(m_layoutQueue.begin(), m_layoutQueue.end(), [](const Entry& a, const Entry& b) {
        // Entries (depth 2, seq 1), (depth 0, seq 5), (depth 2, seq 3) run as seq 5, 1, 3. Entries
        // added during the run go to the end, unsorted.
        return a.depth != b.depth ? a.depth < b.depth : a.seq < b.seq;
    });
    for (CanvasUpdate phase : {CanvasUpdate::Prelayout, CanvasUpdate::Layout, CanvasUpdate::PostLayout})
        Run(m_layoutQueue, phase);
    for (size_t i = 0; i < m_layoutQueue.size(); ++i)
        if (Alive(m_layoutQueue[i])) Guarded([&] { m_layoutQueue[i].element->LayoutComplete(); });
    m_layoutQueue.clear();
    m_performingLayout = false;

    // Graphic rebuilds requested during the layout pass are handled in this same update. A layout
    // rebuild requested from here on stays queued for the next one. This queue is not sorted and
    // runs in registration order.
    m_performingGraphics = true;
    for (CanvasUpdate phase : {CanvasUpdate::PreRender, CanvasUpdate::LatePreRender})
        Run(m_graphicQueue, phase);
    for (size_t i = 0; i < m_graphicQueue.size(); ++i)
        if (Alive(m_graphicQueue[i])) Guarded([&] { m_graphicQueue[i].element->GraphicUpdateComplete(); });
    m_graphicQueue.clear();
    m_performingGraphics = false;
    m_performing = false;
}

void CanvasUpdateRegistry::RunStage(WorldStage stage) {
    if (stage == WorldStage::CanvasUpdate) PerformUpdate();
}

}  // namespace kavo::platform::layout
