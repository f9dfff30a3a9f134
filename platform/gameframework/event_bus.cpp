/*
 * Delivers a message by looking up the listener list of its run-time class in one process-wide map
 * and invoking that list. AddListener creates a list on first use, while sends and counts only
 * look one up. MessageHandlers does the same dispatch by class without the bus, and can join the
 * bus through an EventGroup, whose subscriptions then decide how long it listens. The initialized
 * flag is only reported: neither adding nor sending consults it.
 */
#include "platform/gameframework/event_bus.h"

#include <memory>
#include <unordered_map>

#include "platform/core/errors.h"
#include "platform/core/type_registry.h"
#include "platform/runtime/host.h"

namespace kavo::platform::gameframework {

namespace {

using ListenerList = MulticastDelegate<void(const IEventMessage&)>;

struct Bus {
    // Shared, so that a list being sent outlives a Destroy made by one of its listeners.
    std::unordered_map<std::type_index, std::shared_ptr<ListenerList>> lists;
    bool initialized = false;
};

// Never destroyed: listeners may be removed by objects that die during static destruction.
Bus& TheBus() {
    static Bus* bus = new Bus;
    return *bus;
}

}  // namespace

void EventBus::Initialize() {
    TheBus().initialized = true;
}

bool EventBus::IsInitialized() {
    return TheBus().initialized;
}

static void DestroyBus() {
    Bus& bus = TheBus();
    // The map is emptied before the lists are cleared, so code that runs during the clearing finds
    // an empty bus and can't change the map being walked.
    const auto lists = std::move(bus.lists);
    bus.lists.clear();
    bus.initialized = false;
    for (const auto& [type, list] : lists)
        list->Clear();  // a send in progress skips the rest
}

static const HostRegistration kEventBus({"event bus", {}, nullptr, &DestroyBus});

Subscription EventBus::AddListener(std::type_index messageType, MessageListener listener) {
    if (listener.IsEmpty()) throw ArgumentError("EventBus.AddListener: the listener is empty");
    // The entry stays in the map when its subscriptions end; only DestroyBus drops it.
    auto& list = TheBus().lists[messageType];
    if (!list) list = std::make_shared<ListenerList>();
    return list->Subscribe(std::move(listener));
}

void EventBus::SendMessage(const IEventMessage& message) {
    Bus& bus = TheBus();
    const auto found = bus.lists.find(typeid(message));
    if (found == bus.lists.end()) return;
    const std::shared_ptr<ListenerList> list = found->second;
    list->InvokeSafeNewestFirst(message);
}

size_t EventBus::ListenerCount(std::type_index messageType) {
    const Bus& bus = TheBus();
    const auto found = bus.lists.find(messageType);
    return found == bus.lists.end() ? 0 : static_cast<size_t>(found->second->Count());
}

EventGroup& EventGroup::AddListener(std::type_index messageType, MessageListener listener) {
    m_listeners.push_back(EventBus::AddListener(messageType, std::move(listener)));
    return *this;
}

void EventGroup::RemoveAllListener() {
    const auto listeners = std::move(m_listeners);  // removed after the group is empty again
    m_listeners.clear();
}

void MessageHandlers::Set(std::type_index type, MessageListener listener) {
    if (listener.IsEmpty()) throw ArgumentError("MessageHandlers.On: the listener is empty");
    // Overwriting in place keeps the entry's position, and with it the order in which ListenIn
    // registers.
    for (Entry& e : m_entries) {
        if (e.type == type) {
            e.listener = std::move(listener);
            return;
        }
    }
    m_entries.push_back(Entry{type, std::move(listener)});
}

// The pointer leads into m_entries, where a Set may move or overwrite the listener, so it must not
// be kept across a call to one.
const MessageListener* MessageHandlers::Find(std::type_index type) const {
    for (const Entry& e : m_entries)
        if (e.type == type) return &e.listener;
    return nullptr;
}

bool MessageHandlers::TryHandle(const IEventMessage& message) const {
    const MessageListener* listener = Find(typeid(message));
    if (!listener) return false;
    const MessageListener call = *listener;  // a listener may replace itself
    call(message);
    return true;
}

void MessageHandlers::Handle(const IEventMessage& message) const {
    if (!TryHandle(message)) throw NotImplementedError(MessageType(message).FullName());
}

// Takes the classes present now: one added by On afterwards is not registered in the group.
void MessageHandlers::ListenIn(EventGroup& group, const MessageListener& listener) const {
    for (const Entry& e : m_entries)
        group.AddListener(e.type, listener);
}

const TypeInfo& MessageType(const IEventMessage& message) {
    return kavo::detail::RuntimeType(typeid(message));
}

}  // namespace kavo::platform::gameframework
