// Callbacks with identity, so that "remove this callback" works:
//
//   Delegate<void(int)> a(this, &Panel::OnValue);    // identity: the object + the member function
//   Delegate<void(int)> b(&OnValueFree);              // identity: the function
//   Delegate<void(int)> c([this](int v) { ... });     // identity: a new id; copies of c compare equal
//   auto w = Delegate<void(int)>::Weak(shared, &Panel::OnValue);  // does nothing once `shared` is gone
//
//   MulticastDelegate<void(int)> changed;
//   changed.Add(a);  changed.Remove(a);  changed.Invoke(5);
//   Subscription s = changed.Subscribe([this](int v) { ... });   // removed again when `s` goes
//
// A member delegate does not keep its object alive: remove it before the object dies, or use Weak. A lambda
// converted twice gives two identities; keep the Delegate to remove it by identity, or hold the
// Subscription that Subscribe returns.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/main_thread.h"

namespace kavo {

// What makes two delegates "the same callback".
struct DelegateKey {
    enum class Kind : uint8_t { Empty, Function, Member, Functor };

    const void* target = nullptr;  // the bound object (its most-derived address), else null
    uint64_t code[2] = {0, 0};     // the function or member-function pointer's bits, or a functor's id
    Kind kind = Kind::Empty;

    bool operator==(const DelegateKey& o) const {
        return kind == o.kind && target == o.target && code[0] == o.code[0] && code[1] == o.code[1];
    }
    size_t Hash() const {
        size_t h = std::hash<const void*>{}(target);
        h = h * 1000003u ^ std::hash<uint64_t>{}(code[0]);
        h = h * 1000003u ^ std::hash<uint64_t>{}(code[1]);
        return h * 31u + static_cast<size_t>(kind);
    }
};

namespace detail {

// Process-wide (one counter across the library and loaded modules); never 0.
uint64_t NextDelegateId();
// Logs the exception being handled as an error (used by MulticastDelegate::InvokeSafe).
void LogCallbackException();
// Where LogCallbackException writes. The log lives a layer above (platform/engine) and installs itself;
// until it has, the text goes to stderr.
using CallbackErrorReporter = void (*)(std::string_view text);
void SetCallbackErrorReporter(CallbackErrorReporter reporter);

// What a delegate keeps on the heap (a function object, a weak slot), shared by its copies and freed with
// the last of them.
class DelegateBox {
  public:
    DelegateBox() = default;
    DelegateBox(const DelegateBox&) = delete;
    DelegateBox& operator=(const DelegateBox&) = delete;
    virtual ~DelegateBox() = default;

  private:
    friend class DelegateHeap;
    std::atomic<uint32_t> m_refs{1};
};

// The owning pointer to a DelegateBox: one word, where a shared_ptr would take two (a delegate is what a
// subscriber list stores, once per subscriber).
class DelegateHeap {
  public:
    DelegateHeap() = default;
    // Takes over a new box (its count is 1).
    explicit DelegateHeap(DelegateBox* box) noexcept : m_box(box) {}
    DelegateHeap(const DelegateHeap& o) noexcept : m_box(o.m_box) {
        if (m_box) m_box->m_refs.fetch_add(1, std::memory_order_relaxed);
    }
    DelegateHeap(DelegateHeap&& o) noexcept : m_box(std::exchange(o.m_box, nullptr)) {}
    DelegateHeap& operator=(DelegateHeap o) noexcept {
        std::swap(m_box, o.m_box);
        return *this;
    }
    ~DelegateHeap() {
        if (m_box && m_box->m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_box;
    }

    DelegateBox* Get() const { return m_box; }
    explicit operator bool() const { return m_box != nullptr; }

  private:
    DelegateBox* m_box = nullptr;
};

struct WeakSlotBase : DelegateBox {
    virtual bool Expired() const = 0;
};

// How an argument travels through a delegate's invoker: scalars by value (in registers), the rest by
// reference, so that the call copies nothing either way.
template <class T>
using InvokerArg = std::conditional_t<std::is_scalar_v<T>, T, T&&>;

template <class P>
void CopyCode(DelegateKey& key, const P& pointer) {
    static_assert(sizeof(P) <= sizeof(key.code), "unexpected pointer size");
    std::memcpy(key.code, &pointer, sizeof(P));
}

template <class T>
const void* IdentityAddress(const T* obj) {
    if constexpr (std::is_polymorphic_v<T>) {
        return dynamic_cast<const void*>(obj);
    } else {
        return static_cast<const void*>(obj);
    }
}

// What a Subscription reaches its list through. The list points `list` at itself, repoints it when it is
// moved and clears it when it dies, so a subscription may outlive its list.
struct SubscriberAnchor {
    void* list = nullptr;
    bool (*remove)(void* list, uint64_t token) = nullptr;
    bool (*contains)(const void* list, uint64_t token) = nullptr;
};

}  // namespace detail

template <class Sig>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
  public:
    using Signature = R(Args...);

    Delegate() = default;
    Delegate(std::nullptr_t) {}

    Delegate(R (*function)(Args...)) {
        if (!function) return;
        m_key.kind = DelegateKey::Kind::Function;
        detail::CopyCode(m_key, function);
        m_invoke = [](const Delegate& self, detail::InvokerArg<Args>... args) -> R {
            return self.template Code<R (*)(Args...)>()(std::forward<Args>(args)...);
        };
    }

    // A member function of an object that the caller keeps alive while the delegate is in use.
    template <class T, class C>
    requires std::is_base_of_v<C, T> Delegate(T* obj, R (C::*method)(Args...)) { BindMember<C>(obj, method); }
    template <class T, class C>
    requires std::is_base_of_v<C, T> Delegate(const T* obj, R (C::*method)(Args...) const) {
        BindMember<const C>(obj, method);
    }

    // A lambda or other function object: a new identity, shared by the copies of this delegate (and so is
    // the function object itself, which lives on the heap).
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Delegate> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
             std::is_invocable_r_v<R, std::remove_cvref_t<F>&, Args...>) Delegate(F&& functor) {
        using Fn = std::remove_cvref_t<F>;
        struct Box final : detail::DelegateBox {
            explicit Box(F&& f) : fn(std::forward<F>(f)) {}
            Fn fn;
        };
        m_heap = detail::DelegateHeap(new Box(std::forward<F>(functor)));
        m_key.kind = DelegateKey::Kind::Functor;
        m_key.code[0] = detail::NextDelegateId();
        m_invoke = [](const Delegate& self, detail::InvokerArg<Args>... args) -> R {
            Fn& fn = static_cast<Box*>(self.m_heap.Get())->fn;
            return std::invoke(fn, std::forward<Args>(args)...);
        };
    }

    // A member function of a shared object, held weakly: once the object is gone the call does nothing
    // (and returns R{}). Same identity as the plain member delegate of that object.
    template <class T, class C>
    requires std::is_base_of_v<C, T>
    static Delegate Weak(const std::shared_ptr<T>& obj, R (C::*method)(Args...)) {
        static_assert(std::is_void_v<R> || std::is_default_constructible_v<R>);
        struct Slot final : detail::WeakSlotBase {
            Slot(std::weak_ptr<T> o, R (C::*m)(Args...)) : obj(std::move(o)), method(m) {}
            bool Expired() const override { return obj.expired(); }
            std::weak_ptr<T> obj;
            R (C::*method)(Args...);
        };
        Delegate d;
        if (!obj || !method) return d;
        // Held through the base, so that IsAlive can reach Expired without knowing Slot.
        d.m_heap = detail::DelegateHeap(static_cast<detail::WeakSlotBase*>(new Slot(obj, method)));
        d.m_key.kind = DelegateKey::Kind::Member;
        d.m_key.target = detail::IdentityAddress(obj.get());
        detail::CopyCode(d.m_key, method);
        d.m_invoke = [](const Delegate& self, detail::InvokerArg<Args>... args) -> R {
            auto slot = static_cast<const Slot*>(static_cast<const detail::WeakSlotBase*>(self.m_heap.Get()));
            auto method = slot->method;
            if (std::shared_ptr<T> target = slot->obj.lock())
                return (target.get()->*method)(std::forward<Args>(args)...);
            return R();
        };
        return d;
    }

    explicit operator bool() const { return m_invoke != nullptr; }
    bool IsEmpty() const { return m_invoke == nullptr; }
    const DelegateKey& Key() const { return m_key; }
    // The bound object (most-derived address), or null for functions and lambdas.
    const void* Target() const { return m_key.target; }
    // False for a weak delegate whose object is gone (and for an empty one).
    bool IsAlive() const;

    // Calls the target; an empty delegate throws NullReferenceError.
    R operator()(Args... args) const {
        if (!m_invoke) throw NullReferenceError("the delegate is empty");
        return m_invoke(*this, std::forward<Args>(args)...);
    }

    // For lists that never hold an empty delegate.
    R CallNonEmpty(Args... args) const { return m_invoke(*this, std::forward<Args>(args)...); }
    // Starts bringing the bound object's first cache line in (a hint, for a list about to call it).
    void PrefetchTarget() const {
        if (m_object) __builtin_prefetch(m_object);
    }

    // By identity: the same object and member, the same function, or copies of the same lambda.
    bool operator==(const Delegate& o) const { return m_key == o.m_key; }
    bool operator==(std::nullptr_t) const { return IsEmpty(); }
    size_t Hash() const { return m_key.Hash(); }

  private:
    // Reads everything it needs from `self` before calling, so that the call is safe even if the storage
    // holding `self` moves while the target runs (MulticastDelegate relies on that).
    using Invoker = R (*)(const Delegate& self, detail::InvokerArg<Args>... args);

    // The function or member-function pointer the key holds the bits of: what a call calls, so that it is
    // stored once.
    template <class P>
    P Code() const {
        static_assert(sizeof(P) <= sizeof(m_key.code) && std::is_trivially_copyable_v<P>);
        P value;
        std::memcpy(&value, m_key.code, sizeof(P));
        return value;
    }

    template <class C, class T, class M>
    void BindMember(T* obj, M method) {
        if (!obj || !method) return;
        C* self = obj;
        m_object = const_cast<std::remove_const_t<C>*>(self);
        m_key.kind = DelegateKey::Kind::Member;
        m_key.target = detail::IdentityAddress(obj);
        detail::CopyCode(m_key, method);
        m_invoke = [](const Delegate& self, detail::InvokerArg<Args>... args) -> R {
            C* target = static_cast<C*>(self.m_object);
            const M member = self.template Code<M>();
            return (target->*member)(std::forward<Args>(args)...);
        };
    }

    // Seven words: a subscriber list stores one delegate per subscriber, and with the list's word for the
    // subscription's token an entry fills one cache line.
    Invoker m_invoke = nullptr;
    void* m_object = nullptr;  // a member delegate's object, as the member's class
    DelegateKey m_key;
    detail::DelegateHeap m_heap;  // a function object, or a weak member delegate's slot
};

template <class R, class... Args>
bool Delegate<R(Args...)>::IsAlive() const {
    if (!m_invoke) return false;
    // Of the member delegates, only the weak ones keep something on the heap.
    if (m_key.kind != DelegateKey::Kind::Member || !m_heap) return true;
    return !static_cast<const detail::WeakSlotBase*>(m_heap.Get())->Expired();
}

// One callback's place in a MulticastDelegate, returned by Subscribe: the callback is removed when the
// subscription is reset, assigned over or destroyed. Move-only; safe to keep after the list is gone, and
// safe to drop during a walk of the list (the entry is skipped if not yet called). Same thread as the list.
class Subscription {
  public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept
        : m_anchor(std::move(o.m_anchor)), m_token(std::exchange(o.m_token, 0)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            m_anchor = std::move(o.m_anchor);
            m_token = std::exchange(o.m_token, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    // Removes the callback now; nothing when it is already gone.
    void Reset() noexcept {
        const std::shared_ptr<detail::SubscriberAnchor> anchor = std::move(m_anchor);
        const uint64_t token = std::exchange(m_token, 0);
        if (anchor && anchor->list) anchor->remove(anchor->list, token);
    }
    // Lets go without removing: the callback stays for the life of the list (or until removed there).
    void Release() noexcept {
        m_anchor.reset();
        m_token = 0;
    }
    // True while the callback is in a living list (not removed there, not cleared).
    bool IsActive() const {
        return m_anchor && m_anchor->list && m_anchor->contains(m_anchor->list, m_token);
    }
    explicit operator bool() const { return IsActive(); }

  private:
    template <class Sig>
    friend class MulticastDelegate;
    Subscription(std::shared_ptr<detail::SubscriberAnchor> anchor, uint64_t token)
        : m_anchor(std::move(anchor)), m_token(token) {}

    std::shared_ptr<detail::SubscriberAnchor> m_anchor;
    uint64_t m_token = 0;
};

// A list of callbacks invoked together.
//
// Invoke walks a snapshot: callbacks added during the walk are not called in it; a callback removed during
// the walk is skipped if not yet called; the walk goes on after a removal. Nested invokes (a callback
// invoking the same list) are fine. No allocation per invoke. The list must outlive its walks (a callback
// must not destroy, assign or move the list it is called from).
//
// Callbacks join by Add (and leave by Remove, by identity) or by Subscribe, which returns the Subscription
// that removes exactly that entry when it goes. A copy of a list holds the same callbacks without their
// subscriptions; a moved list keeps them.
//
// Thread affinity: main thread only, not thread-safe; debug builds assert it on every invoke.
//
// Exceptions: Invoke lets a callback's exception propagate (the rest of the walk is skipped), for callers
// that handle it; InvokeSafe logs each exception as an error and goes on with the next callback, as the
// framework does at its own call sites.
template <class Sig>
class MulticastDelegate;

template <class... Args>
class MulticastDelegate<void(Args...)> {
  public:
    using DelegateType = Delegate<void(Args...)>;

    MulticastDelegate() = default;
    MulticastDelegate(const MulticastDelegate& o) { CopyLive(o); }
    MulticastDelegate& operator=(const MulticastDelegate& o) {
        if (this != &o) {
            m_entries.clear();
            m_live = 0;
            CopyLive(o);
        }
        return *this;
    }
    MulticastDelegate(MulticastDelegate&& o) noexcept { TakeFrom(o); }
    MulticastDelegate& operator=(MulticastDelegate&& o) noexcept {
        if (this != &o) {
            Detach();
            TakeFrom(o);
        }
        return *this;
    }
    ~MulticastDelegate() { Detach(); }

    // An empty delegate is ignored. The same callback may be added more than once (and is then called as
    // many times).
    void Add(DelegateType d) {
        if (d.IsEmpty()) return;
        m_entries.push_back(Entry{std::move(d), false, 0});
        ++m_live;
    }
    // Adds the callback and returns its subscription; an empty delegate gives an inactive one.
    [[nodiscard]] Subscription Subscribe(DelegateType d) {
        if (d.IsEmpty()) return {};
        if (!m_anchor) {
            m_anchor = std::make_shared<detail::SubscriberAnchor>();
            m_anchor->list = this;
            m_anchor->remove = &RemoveToken;
            m_anchor->contains = &ContainsToken;
        }
        const uint64_t token = ++m_lastToken;
        m_entries.push_back(Entry{std::move(d), false, token});
        ++m_live;
        return Subscription(m_anchor, token);
    }
    // Removes one occurrence, the last added. False when the callback is not in the list.
    bool Remove(const DelegateType& d) {
        for (size_t i = m_entries.size(); i-- > 0;) {
            const Entry& e = m_entries[i];
            if (!e.removed && e.callback == d) return RemoveAt(i);
        }
        return false;
    }
    bool Contains(const DelegateType& d) const {
        for (const Entry& e : m_entries)
            if (!e.removed && e.callback == d) return true;
        return false;
    }
    void Clear() {
        m_live = 0;
        if (m_walking > 0) {
            for (Entry& e : m_entries)
                e.removed = true;
            m_hasRemoved = true;
        } else {
            // The callbacks die once the list is empty again: their captures may reach back into it.
            const std::vector<Entry> gone = std::move(m_entries);
            m_entries.clear();
        }
    }
    int Count() const { return static_cast<int>(m_live); }
    bool IsEmpty() const { return m_live == 0; }

    void Invoke(Args... args) { Walk<false, false>(args...); }
    void InvokeSafe(Args... args) { Walk<true, false>(args...); }
    // InvokeSafe from the last added callback to the first.
    void InvokeSafeNewestFirst(Args... args) { Walk<true, true>(args...); }

  private:
    // The removed flag shares its word with the token, so that an entry is no larger for subscriptions.
    struct Entry {
        DelegateType callback;
        bool removed : 1;
        uint64_t token : 63;  // of its Subscription, 0 when added by Add
    };

    class WalkScope {
      public:
        explicit WalkScope(MulticastDelegate& list) : m_list(list) { ++m_list.m_walking; }
        ~WalkScope() {
            if (--m_list.m_walking == 0 && m_list.m_hasRemoved) m_list.Compact();
        }
        WalkScope(const WalkScope&) = delete;
        WalkScope& operator=(const WalkScope&) = delete;

      private:
        MulticastDelegate& m_list;
    };

    template <bool kSafe, bool kNewestFirst>
    void Walk(Args&... args) {
        KAVO_ASSERT_MAIN_THREAD("MulticastDelegate::Invoke");
        WalkScope scope(*this);
        const size_t count = m_entries.size();  // the snapshot: later additions are beyond it
        for (size_t n = 0; n < count; ++n) {
            const size_t i = kNewestFirst ? count - 1 - n : n;
            // The next callback's object is on its way while this one runs: a fan-out to many objects
            // waits for each object's memory otherwise.
            if (n + 1 < count) m_entries[kNewestFirst ? i - 1 : i + 1].callback.PrefetchTarget();
            // Entries are only marked during a walk, never erased, so index i stays this entry; the vector
            // may grow (and move) while the callback runs, which the delegate's call tolerates.
            if (m_entries[i].removed) continue;
            if constexpr (kSafe) {
                try {
                    m_entries[i].callback.CallNonEmpty(args...);
                } catch (...) {
                    detail::LogCallbackException();
                }
            } else {
                m_entries[i].callback.CallNonEmpty(args...);
            }
        }
    }

    bool RemoveAt(size_t i) {
        if (m_walking > 0) {
            m_entries[i].removed = true;
            m_hasRemoved = true;
            --m_live;
        } else {
            // The callback dies after the erase: its captures may reach back into this list.
            const Entry gone = std::move(m_entries[i]);
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            --m_live;
        }
        return true;
    }
    size_t FindToken(uint64_t token) const {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].token == token && !m_entries[i].removed) return i;
        return m_entries.size();
    }
    static bool RemoveToken(void* list, uint64_t token) {
        auto& self = *static_cast<MulticastDelegate*>(list);
        const size_t i = self.FindToken(token);
        return i < self.m_entries.size() && self.RemoveAt(i);
    }
    static bool ContainsToken(const void* list, uint64_t token) {
        const auto& self = *static_cast<const MulticastDelegate*>(list);
        return self.FindToken(token) < self.m_entries.size();
    }

    // Subscriptions of this list find it gone from now on.
    void Detach() noexcept {
        if (m_anchor) m_anchor->list = nullptr;
        m_anchor.reset();
    }
    void TakeFrom(MulticastDelegate& o) noexcept {
        m_entries = std::move(o.m_entries);
        m_live = std::exchange(o.m_live, 0);
        m_lastToken = o.m_lastToken;
        m_hasRemoved = std::exchange(o.m_hasRemoved, false);
        m_anchor = std::move(o.m_anchor);
        if (m_anchor) m_anchor->list = this;
        o.m_entries.clear();
    }

    // Moves the removed entries to the end, in order otherwise, and drops them one at a time: a callback
    // that dies may reach back into the list, so none dies while the vector is being rearranged.
    void Compact() {
        size_t kept = 0;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].removed) continue;
            if (i != kept) std::swap(m_entries[kept], m_entries[i]);
            ++kept;
        }
        while (!m_entries.empty() && m_entries.back().removed) {
            const Entry gone = std::move(m_entries.back());
            m_entries.pop_back();
        }
        m_hasRemoved =
            std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.removed; });
    }

    void CopyLive(const MulticastDelegate& o) {
        for (const Entry& e : o.m_entries)
            if (!e.removed) Add(e.callback);
    }

    std::vector<Entry> m_entries;
    size_t m_live = 0;
    int m_walking = 0;
    bool m_hasRemoved = false;
    uint64_t m_lastToken = 0;
    std::shared_ptr<detail::SubscriberAnchor> m_anchor;  // made by the first Subscribe
};

}  // namespace kavo

template <class R, class... Args>
struct std::hash<kavo::Delegate<R(Args...)>> {
    size_t operator()(const kavo::Delegate<R(Args...)>& d) const { return d.Hash(); }
};
