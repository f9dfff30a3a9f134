// The game framework's event bus: typed messages delivered at once, on the sender's stack, to every
// listener registered for the message's exact class, the most recently registered first.
//
// A send walks the listeners present when it starts: listeners added during it are not called by it, and
// listeners removed during it are not called if not yet reached. Sends may nest. An exception thrown by a
// listener is logged at error level and delivery goes on with the next one.
//
//   Subscription s = EventBus::AddListener<Ping>([](const Ping& p) { ... });   // listens while `s` lives
//   EventGroup group;  group.AddListener<Ping>(...).AddListener<Pong>(...);    // removed with the group
//
// Listeners may be added before Initialize (components register theirs when they wake, before the boot
// step starts the bus); they are kept and work as soon as messages are sent. Main thread only.
#pragma once

#include <concepts>
#include <cstddef>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/delegate.h"

namespace kavo {
class TypeInfo;
}

namespace kavo::platform::gameframework {

// Base of every message class.
class IEventMessage {
  public:
    virtual ~IEventMessage() = default;
};

template <class T>
concept EventMessage = std::derived_from<T, IEventMessage>;

using MessageListener = Delegate<void(const IEventMessage&)>;

// A listener of messages of class T as a listener of any message (it is only ever handed a T).
template <EventMessage T, class F>
MessageListener TypedListener(F&& listener) {
    return MessageListener(
        [fn = std::forward<F>(listener)](const IEventMessage& m) mutable { fn(static_cast<const T&>(m)); });
}

class EventBus {
  public:
    EventBus() = delete;

    static void Initialize();
    // The host's shutdown removes every listener and returns the bus to the state before Initialize.
    static bool IsInitialized();

    // Registers a listener of messages of class T; it listens until the returned subscription goes. The
    // listener takes `const T&` or `const IEventMessage&`.
    template <EventMessage T, class F>
    requires std::invocable<F&, const T&>
    [[nodiscard]] static Subscription AddListener(F&& listener) {
        return AddListener(typeid(T), TypedListener<T>(std::forward<F>(listener)));
    }
    // An empty listener throws ArgumentError.
    [[nodiscard]] static Subscription AddListener(std::type_index messageType, MessageListener listener);

    // Delivers to the listeners of the message's run-time class.
    static void SendMessage(const IEventMessage& message);

    template <EventMessage T>
    static size_t ListenerCount() {
        return ListenerCount(typeid(T));
    }
    static size_t ListenerCount(std::type_index messageType);
};

// Listeners registered together and removed together (by RemoveAllListener, or when the group dies).
class EventGroup {
  public:
    EventGroup() = default;
    EventGroup(const EventGroup&) = delete;
    EventGroup& operator=(const EventGroup&) = delete;

    template <EventMessage T, class F>
    requires std::invocable<F&, const T&> EventGroup& AddListener(F&& listener) {
        m_listeners.push_back(EventBus::AddListener<T>(std::forward<F>(listener)));
        return *this;
    }
    EventGroup& AddListener(std::type_index messageType, MessageListener listener);

    void RemoveAllListener();
    size_t Count() const { return m_listeners.size(); }

  private:
    std::vector<Subscription> m_listeners;
};

// Typed listeners by message class, for a handler that takes any message and acts on its class:
//
//   m_handlers.On<Ping>([this](const Ping& p) { ... }).On<Pong>(...);
//   m_handlers.ListenIn(group, MessageListener(this, &Manager::OnHandleEventMessage));
//   void Manager::OnHandleEventMessage(const IEventMessage& m) { m_handlers.Handle(m); }
//
// One listener per class (a second On for a class replaces the first); as on the bus, the exact class
// decides.
class MessageHandlers {
  public:
    template <EventMessage T, class F>
    requires std::invocable<F&, const T&> MessageHandlers& On(F&& handler) {
        Set(typeid(T), TypedListener<T>(std::forward<F>(handler)));
        return *this;
    }

    // Calls the listener of the message's class; false when there is none.
    bool TryHandle(const IEventMessage& message) const;
    // The same, but a message of a class without a listener throws NotImplementedError with the class's
    // full name. A listener's exception reaches the caller.
    void Handle(const IEventMessage& message) const;
    // Registers `listener` in `group` for each message class here, in the order they were first added.
    void ListenIn(EventGroup& group, const MessageListener& listener) const;

  private:
    struct Entry {
        std::type_index type;
        MessageListener listener;
    };
    void Set(std::type_index type, MessageListener listener);
    const MessageListener* Find(std::type_index type) const;

    std::vector<Entry> m_entries;
};

// The run-time class of a message, for log texts.
const TypeInfo& MessageType(const IEventMessage& message);

}  // namespace kavo::platform::gameframework
