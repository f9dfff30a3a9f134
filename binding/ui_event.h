// Named events with zero to five typed parameters, raised by the event binds of a template and subscribed
// to by game code.
//
//   UIEventP2<int32_t, std::string> picked("OnPicked");
//   UIEventHandleP2<int32_t, std::string> h = picked.Add([](int32_t i, const std::string& s) { ... });
//   picked.Invoke(3, "gold");       // every subscriber, in subscription order
//   h.Dispose();                    // or picked.Remove(h)
//
// One event class, UIEventBase, carries a run-time signature: the kinds of its parameters, fixed when it is
// made. UIEventP0 ... UIEventP5 (UIEventView<P...>) are typed views that share ownership of an event of
// exactly their signature, so that events made from kind lists at run time (UIEventBaseHelper) and events
// made in code are the same thing. The signature is apart from the public AllEventParamType list, which is
// empty for an event made in code until RefreshAllEventParamType fills it.
//
// Callbacks take class-type parameters by const reference and scalars by value (UIEventDelegate<P...>),
// so raising copies nothing.
//
// Raising walks the subscriber list in order, fetching each following subscriber before calling the
// current one: a subscriber appended while the current one is the last is not reached in this walk, one
// appended earlier in the walk is. A subscriber removed or disposed during a walk (its own handle or
// another's, or the whole event cleared) is skipped if not yet called, and the walk goes on with the rest.
// A subscriber's exception is logged as an error and the walk goes on. Raising allocates nothing.
//
// Handles are small values naming one subscription. Their state comes from a pool shared by all events of
// one arity: Clear gives it back, and the next Add of any event of that arity may reuse it. A handle kept
// past its event's Clear (or past the event) is stale: Dispose does nothing, Remove finds nothing, and its
// callback reads empty, so it can never detach the subscription that reuses its pooled state.
//
// Main thread only; nothing here takes a lock.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/ui_event_param_type.h"
#include "platform/core/delegate.h"
#include "platform/core/errors.h"

namespace kavo {

class UIEventBase;
class UIEventBaseHelper;
class UIEventHandleBase;
template <class... P>
class UIEventView;

namespace detail {

// How an event parameter reaches a callback: scalars by value, the rest by const reference.
template <class T>
using EventArg = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

}  // namespace detail

template <class... P>
using UIEventDelegate = Delegate<void(detail::EventArg<P>...)>;

namespace detail {

// The state of one subscription: its callback (type-erased, as its handle reads it) and its place in an
// event's list. Pooled per arity, whatever the parameter types.
class UIEventSlot {
  public:
    UIEventSlot() = default;
    ~UIEventSlot() { DestroyCallback(); }
    UIEventSlot(const UIEventSlot&) = delete;
    UIEventSlot& operator=(const UIEventSlot&) = delete;

    template <class... P>
    void StoreCallback(UIEventDelegate<P...> callback) {
        using D = UIEventDelegate<P...>;
        static_assert(sizeof(D) <= sizeof(m_storage) && alignof(D) <= alignof(Storage));
        DestroyCallback();
        ::new (static_cast<void*>(m_storage)) D(std::move(callback));
        m_destroy = [](void* storage) { std::launder(static_cast<D*>(storage))->~D(); };
    }
    // The callback as stored with StoreCallback<P...>.
    template <class... P>
    const UIEventDelegate<P...>& StoredCallback() const {
        return *std::launder(reinterpret_cast<const UIEventDelegate<P...>*>(m_storage));
    }

  private:
    friend class kavo::UIEventBase;
    friend class kavo::UIEventHandleBase;

    using Storage = Delegate<void()>;

    void DestroyCallback() {
        if (m_destroy) m_destroy(m_storage);
        m_destroy = nullptr;
    }

    alignas(Storage) unsigned char m_storage[sizeof(Storage)];
    void (*m_destroy)(void* storage) = nullptr;

    // A slot unlinked during a walk stays in its event's list, dead, until the walk ends, so that the
    // walk's places stay.
    bool m_dead = false;                  // in the list but no longer a subscriber
    bool m_toPool = false;                // to be pooled when it leaves the list
    size_t m_index = 0;                   // its place in the list
    std::shared_ptr<UIEventSlot> m_self;  // the list's hold while the slot is in it

    UIEventBase* m_owner = nullptr;        // the event whose list holds it as a subscriber
    UIEventBase* m_UIEventList = nullptr;  // the event it was added to; null once detached
    bool m_removed = false;                // unlinked by Remove: its list reference is stale
    uint32_t m_generation = 0;             // advanced each time the slot goes back to the pool
};

// The free slots of one arity. They are never freed.
class UIEventHandlerPool {
  public:
    std::shared_ptr<UIEventSlot> Get();
    void Release(std::shared_ptr<UIEventSlot>&& slot);
    int countInactive() const { return static_cast<int>(m_free.size()); }
    int countAll() const { return m_countAll; }

  private:
    std::vector<std::shared_ptr<UIEventSlot>> m_free;
    int m_countAll = 0;
};

// The callbacks an event calls, beside its slots and in the same order: what a raise reads lies side by
// side, as in a multicast delegate. Typed by the event's parameters, which its signature fixes.
class UIEventListBase {
  public:
    virtual ~UIEventListBase() = default;
    virtual void MarkDead(size_t index) = 0;
    // Drops the entries marked dead, keeping the order of the others.
    virtual void EraseDead() = 0;
};

template <class... P>
class UIEventList final : public UIEventListBase {
  public:
    struct Entry {
        UIEventDelegate<P...> callback;
        bool dead;
    };

    void MarkDead(size_t index) override { entries[index].dead = true; }
    void EraseDead() override {
        std::erase_if(entries, [](const Entry& e) { return e.dead; });
    }

    std::vector<Entry> entries;
};

}  // namespace detail

// The shared handle pool of the events of arity N (PublicUIEventP0 ... PublicUIEventP5).
template <int N>
struct PublicUIEventP {
    static_assert(N >= 0 && N <= 5);
    static detail::UIEventHandlerPool& HandlerPool();
};
using PublicUIEventP0 = PublicUIEventP<0>;
using PublicUIEventP1 = PublicUIEventP<1>;
using PublicUIEventP2 = PublicUIEventP<2>;
using PublicUIEventP3 = PublicUIEventP<3>;
using PublicUIEventP4 = PublicUIEventP<4>;
using PublicUIEventP5 = PublicUIEventP<5>;

// One subscription, of any parameter types. An empty handle is the "null" handle.
class UIEventHandleBase {
  public:
    UIEventHandleBase() = default;
    UIEventHandleBase(std::nullptr_t) {}

    explicit operator bool() const { return m_slot != nullptr; }
    // False once the handle is stale (its event was cleared and its state pooled).
    bool IsCurrent() const { return m_slot && m_slot->m_generation == m_generation; }

    // Detaches the subscription from its event. Nothing happens for a stale or already detached handle.
    // After Remove unlinked it, the list refuses a node that is no longer its own: InvalidOperationError.
    void Dispose();

    // The same subscription.
    bool operator==(const UIEventHandleBase& o) const {
        return m_slot == o.m_slot && m_generation == o.m_generation;
    }

  protected:
    friend class UIEventBase;
    UIEventHandleBase(std::shared_ptr<detail::UIEventSlot> slot, uint32_t generation)
        : m_slot(std::move(slot)), m_generation(generation) {}

    std::shared_ptr<detail::UIEventSlot> m_slot;
    uint32_t m_generation = 0;
};

// UIEventHandleP0 ... UIEventHandleP5: a handle whose callback takes P...
template <class... P>
class UIEventHandle : public UIEventHandleBase {
  public:
    UIEventHandle() = default;
    UIEventHandle(std::nullptr_t) {}

    // The subscribed callback (empty for a null subscription and for a stale handle).
    const UIEventDelegate<P...>& UIEventParamDelegate() const {
        static const UIEventDelegate<P...> empty;
        return IsCurrent() ? m_slot->template StoredCallback<P...>() : empty;
    }

  private:
    friend class UIEventBase;
    explicit UIEventHandle(UIEventHandleBase base) : UIEventHandleBase(std::move(base)) {}
};
using UIEventHandleP0 = UIEventHandle<>;
template <class P1>
using UIEventHandleP1 = UIEventHandle<P1>;
template <class P1, class P2>
using UIEventHandleP2 = UIEventHandle<P1, P2>;
template <class P1, class P2, class P3>
using UIEventHandleP3 = UIEventHandle<P1, P2, P3>;
template <class P1, class P2, class P3, class P4>
using UIEventHandleP4 = UIEventHandle<P1, P2, P3, P4>;
template <class P1, class P2, class P3, class P4, class P5>
using UIEventHandleP5 = UIEventHandle<P1, P2, P3, P4, P5>;

// The event. Made through a typed view (UIEventP1<int32_t> e("name")) or from kinds
// (UIEventBaseHelper::CreatorUIEventBase); always owned by shared pointers.
class UIEventBase : public std::enable_shared_from_this<UIEventBase> {
  public:
    static constexpr int kMaxParams = 5;

    // An event of the given parameter kinds (at most five, each in the kind table) with no subscriber
    // list; AllEventParamType stays empty.
    static std::shared_ptr<UIEventBase> Create(std::span<const EUIEventParamType> signature,
                                               std::string name = {});
    ~UIEventBase();
    UIEventBase(const UIEventBase&) = delete;
    UIEventBase& operator=(const UIEventBase&) = delete;

    const std::string& EventName() const { return m_EventName; }
    void SetName(std::string name) { m_EventName = std::move(name); }

    // The public kind list (see the file comment).
    std::vector<EUIEventParamType>& AllEventParamType() { return m_AllEventParamType; }
    const std::vector<EUIEventParamType>& AllEventParamType() const { return m_AllEventParamType; }
    void RefreshAllEventParamType(const std::vector<EUIEventParamType>& targetType);

    // The kinds of the parameters the event is raised with.
    std::span<const EUIEventParamType> Signature() const { return {m_signature.data(), m_arity}; }
    int Arity() const { return static_cast<int>(m_arity); }
    template <class... P>
    bool HasSignature() const {
        constexpr std::array<EUIEventParamType, sizeof...(P)> kinds{KindOf<std::remove_cvref_t<P>>...};
        if (sizeof...(P) != m_arity) return false;
        for (size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i] != m_signature[i]) return false;
        return true;
    }

    // Whether the event holds a subscriber list (after Add or Remove, until Clear). An empty list counts.
    bool HasDelegates() const { return m_hasList; }
    // The subscribers in the list.
    int Count() const { return m_count; }

    // Gives every handle back to the pool of its arity and drops the list: false when there was no list.
    bool Clear();

  private:
    friend class UIEventHandleBase;
    friend class UIEventBaseHelper;
    template <class... P>
    friend class UIEventView;

    UIEventBase() = default;

    // Typed operations for callers that checked the signature.
    template <class... P>
    UIEventHandle<P...> AddTyped(UIEventDelegate<P...> callback) {
        BeginAdd(callback.IsEmpty());
        if (!m_list) m_list = std::make_unique<detail::UIEventList<P...>>();
        std::shared_ptr<detail::UIEventSlot> slot = Pool().Get();
        slot->StoreCallback<P...>(callback);
        List<P...>().entries.push_back({std::move(callback), false});
        return UIEventHandle<P...>(Link(std::move(slot)));
    }
    template <class... P>
    detail::UIEventList<P...>& List() const {
        return static_cast<detail::UIEventList<P...>&>(*m_list);
    }
    bool RemoveHandle(const UIEventHandleBase& handle);
    // Every subscriber's callback is a UIEventDelegate<P...>: Add is typed by the signature, and kinds and
    // types map one to one.
    template <class... P>
    void InvokeTyped(detail::EventArg<P>... args) {
        if (!m_hasList) {
            WarnUnbound();
            return;
        }
        if (!m_list) return;  // bound, without a subscriber yet
        // A subscriber may drop the last owner of this event (closing the panel whose table holds it).
        const std::shared_ptr<UIEventBase> keep = shared_from_this();
        ++m_walking;
        // By place, so that the list may grow during a call. Whether a following subscriber exists is
        // read before each call, as a linked walk fetches its next node.
        auto& entries = List<P...>().entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            const bool last = i + 1 == entries.size();
            if (!entries[i].dead && entries[i].callback) {
                try {
                    entries[i].callback(args...);
                } catch (...) {
                    kavo::detail::LogCallbackException();
                }
            }
            if (last) break;
        }
        if (--m_walking == 0 && m_needsSweep) Sweep();
    }
    void WarnUnbound() const;

    detail::UIEventHandlerPool& Pool() const;
    void BeginAdd(bool nullCallback);
    UIEventHandleBase Link(std::shared_ptr<detail::UIEventSlot>&& slot);
    // Ends a subscription; during a walk the slot stays in the chain until the walk ends.
    void Unlink(detail::UIEventSlot& slot, bool toPool);
    void Detach(detail::UIEventSlot& slot);
    // Takes the dead slots out of the list (into the pool when they are marked for it).
    void Sweep();

    std::string m_EventName;
    std::vector<EUIEventParamType> m_AllEventParamType;
    std::array<EUIEventParamType, kMaxParams> m_signature{};
    size_t m_arity = 0;

    std::vector<detail::UIEventSlot*> m_slots;        // in subscription order; each holds itself (m_self)
    std::unique_ptr<detail::UIEventListBase> m_list;  // their callbacks, made by the first Add
    bool m_hasList = false;
    int m_count = 0;
    int m_walking = 0;
    bool m_needsSweep = false;
};

// UIEventP0 ... UIEventP5: a typed view sharing ownership of an event of exactly the signature P...
template <class... P>
class UIEventView {
    static_assert(sizeof...(P) <= UIEventBase::kMaxParams, "at most five parameters");
    static_assert((UIEventParam<P> && ...), "every parameter type needs an EUIEventParamType kind");

  public:
    static constexpr std::array<EUIEventParamType, sizeof...(P)> kSignature{KindOf<P>...};

    // A new event.
    UIEventView() : UIEventView(std::string()) {}
    explicit UIEventView(std::string name) : m_event(UIEventBase::Create(kSignature, std::move(name))) {}
    // The null view.
    UIEventView(std::nullptr_t) {}

    // A view of `event`: null for null; CastError when its signature is not P...
    static UIEventView From(std::shared_ptr<UIEventBase> event) {
        UIEventView view(nullptr);
        if (!event) return view;
        if (!event->HasSignature<P...>())
            throw CastError("the event '" + event->EventName() + "' has other parameters");
        view.m_event = std::move(event);
        return view;
    }

    explicit operator bool() const { return m_event != nullptr; }
    const std::shared_ptr<UIEventBase>& Event() const { return m_event; }
    UIEventBase* operator->() const { return &Require(); }

    const std::string& EventName() const { return Require().EventName(); }
    void SetName(std::string name) { Require().SetName(std::move(name)); }

    // Subscribes `callback` (an empty one logs an error and is subscribed all the same, never called).
    UIEventHandle<P...> Add(UIEventDelegate<P...> callback) {
        return Require().template AddTyped<P...>(std::move(callback));
    }
    // Unlinks the handle's subscription: false when it is not one of this event's.
    bool Remove(const UIEventHandle<P...>& handle) { return Require().RemoveHandle(handle); }
    void Invoke(detail::EventArg<P>... args) const { Require().template InvokeTyped<P...>(args...); }
    bool Clear() { return Require().Clear(); }

    bool operator==(const UIEventView& o) const { return m_event == o.m_event; }

  private:
    UIEventBase& Require() const {
        if (!m_event) throw NullReferenceError("the event view is null");
        return *m_event;
    }

    std::shared_ptr<UIEventBase> m_event;
};
using UIEventP0 = UIEventView<>;
template <class P1>
using UIEventP1 = UIEventView<P1>;
template <class P1, class P2>
using UIEventP2 = UIEventView<P1, P2>;
template <class P1, class P2, class P3>
using UIEventP3 = UIEventView<P1, P2, P3>;
template <class P1, class P2, class P3, class P4>
using UIEventP4 = UIEventView<P1, P2, P3, P4>;
template <class P1, class P2, class P3, class P4, class P5>
using UIEventP5 = UIEventView<P1, P2, P3, P4, P5>;

}  // namespace kavo
