/*
 * Keeps an event's subscriptions as slots that are linked, marked dead and later swept out. A
 * linked slot owns itself through m_self while the event lists it by raw pointer, and its index
 * names the same position in m_slots and m_list. Removal detaches the slot at once but erases it
 * only when no walk is running, so positions stay valid during a walk. Clear also raises a slot's
 * generation and pools it, which cuts off handles given out earlier.
 */
#include "binding/ui_event.h"

#include <algorithm>

#include "foundation/logger.h"

namespace kavo {

namespace detail {

std::shared_ptr<UIEventSlot> UIEventHandlerPool::Get() {
    if (m_free.empty()) {
        ++m_countAll;
        return std::make_shared<UIEventSlot>();
    }
    // A reused slot comes back with its old fields and generation; Link resets the fields but
    // leaves the generation, so stale handles stay stale.
    std::shared_ptr<UIEventSlot> slot = std::move(m_free.back());
    m_free.pop_back();
    return slot;
}

void UIEventHandlerPool::Release(std::shared_ptr<UIEventSlot>&& slot) {
    m_free.push_back(std::move(slot));
}

}  // namespace detail

template <int N>
detail::UIEventHandlerPool& PublicUIEventP<N>::HandlerPool() {
    static detail::UIEventHandlerPool pool;
    return pool;
}
// The pool getter is defined in this source file, so each arity needs its instantiation here, and
// a matching case in UIEventBase::Pool.
template struct PublicUIEventP<0>;
template struct PublicUIEventP<1>;
template struct PublicUIEventP<2>;
template struct PublicUIEventP<3>;
template struct PublicUIEventP<4>;
template struct PublicUIEventP<5>;

void UIEventHandleBase::Dispose() {
    if (!IsCurrent()) return;
    detail::UIEventSlot& slot = *m_slot;
    // Tested before the list pointer, because RemoveHandle leaves that null too and the error
    // would otherwise be lost. After a plain Dispose only the pointer is null, so a second call
    // does nothing.
    if (slot.m_removed)
        throw InvalidOperationError("the subscription's node no longer belongs to the list it was added to");
    if (!slot.m_UIEventList) return;
    slot.m_UIEventList->Unlink(slot, false);
}

std::shared_ptr<UIEventBase> UIEventBase::Create(std::span<const EUIEventParamType> signature,
                                                 std::string name) {
    // Must precede the copy into the fixed signature array; it also lets Pool treat its default
    // case as five parameters.
    if (signature.size() > kMaxParams) throw ArgumentError("an event has at most five parameters");
    std::shared_ptr<UIEventBase> event(new UIEventBase());
    std::copy(signature.begin(), signature.end(), event->m_signature.begin());
    event->m_arity = signature.size();
    event->m_EventName = std::move(name);
    return event;
}

UIEventBase::~UIEventBase() {
    // Nobody walks a dying event (a walk holds it), so Clear unlinks and pools at once.
    Clear();
}

void UIEventBase::RefreshAllEventParamType(const std::vector<EUIEventParamType>& targetType) {
    m_AllEventParamType.assign(targetType.begin(), targetType.end());
}

detail::UIEventHandlerPool& UIEventBase::Pool() const {
    switch (m_arity) {
        case 0:
            return PublicUIEventP0::HandlerPool();
        case 1:
            return PublicUIEventP1::HandlerPool();
        case 2:
            return PublicUIEventP2::HandlerPool();
        case 3:
            return PublicUIEventP3::HandlerPool();
        case 4:
            return PublicUIEventP4::HandlerPool();
        default:
            return PublicUIEventP5::HandlerPool();
    }
}

// Marks the event as used even for a null callback, which is logged but not refused here. A later
// Clear then returns true.
void UIEventBase::BeginAdd(bool nullCallback) {
    m_hasList = true;
    if (nullCallback) Logger::LogError(m_EventName + " 添加了一个空回调");
}

UIEventHandleBase UIEventBase::Link(std::shared_ptr<detail::UIEventSlot>&& slot) {
    detail::UIEventSlot* s = slot.get();
    s->m_index = m_slots.size();
    m_slots.push_back(s);
    s->m_dead = false;
    s->m_toPool = false;
    s->m_owner = this;
    s->m_UIEventList = this;
    s->m_removed = false;
    ++m_count;
    // The handle copies the pointer before the next line moves it into m_self; the other way round
    // it would be empty.
    UIEventHandleBase handle(slot, s->m_generation);
    s->m_self = std::move(slot);
    return handle;
}

bool UIEventBase::RemoveHandle(const UIEventHandleBase& handle) {
    m_hasList = true;
    if (!handle) {
        Logger::LogError(m_EventName + " UIEventParamHandle == null");
        return false;
    }
    // Detach nulls m_owner, so removing the same handle twice gives false, as does a handle from
    // another event.
    if (!handle.IsCurrent() || handle.m_slot->m_owner != this) return false;
    // This reference stays valid after Unlink because the handle shares ownership; a sweep drops
    // the slot's own m_self.
    detail::UIEventSlot& slot = *handle.m_slot;
    Unlink(slot, false);
    // The handle keeps its callback; its list reference is now stale.
    slot.m_removed = true;
    return true;
}

void UIEventBase::WarnUnbound() const {
    Logger::LogWarning(m_EventName + " 未绑定任何事件");
}

// Run it once per linked slot, or m_count drops twice. The count falls at once, while m_slots
// keeps the dead entry until the sweep.
void UIEventBase::Detach(detail::UIEventSlot& slot) {
    slot.m_owner = nullptr;
    slot.m_UIEventList = nullptr;
    slot.m_dead = true;
    m_list->MarkDead(slot.m_index);
    --m_count;
}

void UIEventBase::Unlink(detail::UIEventSlot& slot, bool toPool) {
    Detach(slot);
    if (toPool) ++slot.m_generation;
    slot.m_toPool = toPool;
    // During a walk the slot leaves the list when the walk ends; until then the walk steps over it.
    m_needsSweep = true;
    if (m_walking == 0) Sweep();
}

void UIEventBase::Sweep() {
    m_needsSweep = false;
    if (!m_list) return;
    m_list->EraseDead();
    std::erase_if(m_slots, [this](detail::UIEventSlot* slot) {
        if (!slot->m_dead) return false;
        // Taking m_self ends the self-ownership, and held keeps the slot alive while m_toPool is
        // read. An unpooled slot then lives only as long as its handles.
        std::shared_ptr<detail::UIEventSlot> held = std::move(slot->m_self);
        if (slot->m_toPool) Pool().Release(std::move(held));
        return true;
    });
    // Closes the gaps: with slots 0, 1, 2 and 1 dead, the last moves from index 2 to 1, matching
    // m_list again.
    for (size_t i = 0; i < m_slots.size(); ++i)
        m_slots[i]->m_index = i;
}

bool UIEventBase::Clear() {
    if (!m_hasList) return false;
    for (detail::UIEventSlot* slot : m_slots) {
        if (slot->m_dead) continue;
        // Detach rather than Unlink, which could sweep and erase from m_slots under this loop.
        Detach(*slot);
        ++slot->m_generation;
        slot->m_toPool = true;
    }
    m_needsSweep = true;
    if (m_walking == 0) Sweep();
    m_hasList = false;
    return true;
}

}  // namespace kavo
