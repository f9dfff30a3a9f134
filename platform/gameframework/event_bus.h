// The game framework's event bus: typed messages delivered at once, on the sender's stack, to every
// listener registered for the message's exact class, the most recently registered first.
//
// A send walks the listeners present when it starts: listeners added during it are not called by it, and
// listeners removed during it are not called if not yet reached. Sends may nest. An exception thrown by a
// listener is logged at error level and delivery goes on with the next one.
//
// Listeners may be added before Initialize (components register theirs when they wake, before the boot
// step starts the bus); they are kept and work as soon as messages are sent. Main thread only.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace kavo::platform::gameframework {

// Base of every message class.
class IEventMessage {
  public:
    virtual ~IEventMessage() = default;
};

template <class T>
concept EventMessage = std::derived_from<T, IEventMessage>;

// Identifies one registration; 0 is none.
using ListenerId = uint64_t;
using MessageListener = std::function<void(const IEventMessage&)>;

class EventBus {
  public:
    EventBus() = delete;

    static void Initialize();
    // The host's shutdown removes every listener and returns the bus to the state before Initialize.
    static bool IsInitialized();

    // Registers a listener of messages of class T. The listener takes `const T&` or `const IEventMessage&`.
    template <EventMessage T, class F>
    requires std::invocable<F&, const T&>
    static ListenerId AddListener(F&& listener) {
        return AddListener(typeid(T),
                           MessageListener([fn = std::forward<F>(listener)](const IEventMessage& m) mutable {
                               fn(static_cast<const T&>(m));
                           }));
    }
    static ListenerId AddListener(std::type_index messageType, MessageListener listener);

    // False when the id is not registered (already removed, or 0).
    static bool RemoveListener(ListenerId id);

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
    ~EventGroup() { RemoveAllListener(); }
    EventGroup(const EventGroup&) = delete;
    EventGroup& operator=(const EventGroup&) = delete;

    template <EventMessage T, class F>
    requires std::invocable<F&, const T&> EventGroup& AddListener(F&& listener) {
        m_ids.push_back(EventBus::AddListener<T>(std::forward<F>(listener)));
        return *this;
    }

    void RemoveAllListener();
    size_t Count() const { return m_ids.size(); }

  private:
    std::vector<ListenerId> m_ids;
};

}  // namespace kavo::platform::gameframework
