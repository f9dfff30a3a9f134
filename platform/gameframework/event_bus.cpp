#include "platform/gameframework/event_bus.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/core/errors.h"
#include "platform/engine/log.h"
#include "platform/runtime/host.h"

namespace kavo::platform::gameframework {

namespace {

struct Entry {
    ListenerId id = 0;
    MessageListener listener;
    bool removed = false;
};

// Entries are never erased while a send walks the list (sending > 0): removal marks them, and the list is
// compacted when the outermost send ends. Entries live on the heap, so appends during a send never move the
// listener that is running.
struct ListenerList {
    std::vector<std::unique_ptr<Entry>> entries;
    int sending = 0;
    bool dirty = false;

    void Compact() {
        std::erase_if(entries, [](const std::unique_ptr<Entry>& e) { return e->removed; });
        dirty = false;
    }
};

struct Bus {
    std::unordered_map<std::type_index, std::shared_ptr<ListenerList>> lists;
    std::unordered_map<ListenerId, std::type_index> typeOf;
    ListenerId nextId = 1;
    bool initialized = false;
};

// Never destroyed: listeners may be removed by objects that die during static destruction.
Bus& TheBus() {
    static Bus* bus = new Bus;
    return *bus;
}

class SendScope {
  public:
    explicit SendScope(ListenerList& list) : m_list(list) { ++m_list.sending; }
    ~SendScope() {
        if (--m_list.sending == 0 && m_list.dirty) m_list.Compact();
    }
    SendScope(const SendScope&) = delete;
    SendScope& operator=(const SendScope&) = delete;

  private:
    ListenerList& m_list;
};

}  // namespace

void EventBus::Initialize() {
    TheBus().initialized = true;
}

bool EventBus::IsInitialized() {
    return TheBus().initialized;
}

static void DestroyBus() {
    Bus& bus = TheBus();
    for (auto& [type, list] : bus.lists) {
        if (list->sending > 0) {
            for (auto& entry : list->entries)
                entry->removed = true;
            list->dirty = true;
        }
    }
    bus.lists.clear();  // a list being sent stays alive in its sender until the send ends
    bus.typeOf.clear();
    bus.initialized = false;
}

static const HostRegistration kEventBus({"event bus", {}, nullptr, &DestroyBus});

ListenerId EventBus::AddListener(std::type_index messageType, MessageListener listener) {
    if (!listener) throw ArgumentError("EventBus.AddListener: the listener is empty");
    Bus& bus = TheBus();
    auto& list = bus.lists[messageType];
    if (!list) list = std::make_shared<ListenerList>();
    const ListenerId id = bus.nextId++;
    list->entries.push_back(std::make_unique<Entry>(Entry{id, std::move(listener), false}));
    bus.typeOf.emplace(id, messageType);
    return id;
}

bool EventBus::RemoveListener(ListenerId id) {
    Bus& bus = TheBus();
    const auto type = bus.typeOf.find(id);
    if (type == bus.typeOf.end()) return false;
    ListenerList& list = *bus.lists.at(type->second);
    bus.typeOf.erase(type);
    const auto entry = std::find_if(list.entries.begin(), list.entries.end(),
                                    [id](const std::unique_ptr<Entry>& e) { return e->id == id; });
    if (entry == list.entries.end()) return false;
    if (list.sending > 0) {
        (*entry)->removed = true;
        list.dirty = true;
    } else {
        list.entries.erase(entry);
    }
    return true;
}

void EventBus::SendMessage(const IEventMessage& message) {
    Bus& bus = TheBus();
    const auto found = bus.lists.find(typeid(message));
    if (found == bus.lists.end()) return;
    const std::shared_ptr<ListenerList> list = found->second;
    SendScope scope(*list);
    // Walk down from the newest listener present now; later additions sit above the starting point.
    for (size_t i = list->entries.size(); i-- > 0;) {
        Entry& entry = *list->entries[i];
        if (entry.removed) continue;
        try {
            entry.listener(message);
        } catch (...) {
            Log::Error(DescribeCurrentException());
        }
    }
}

size_t EventBus::ListenerCount(std::type_index messageType) {
    const Bus& bus = TheBus();
    const auto found = bus.lists.find(messageType);
    if (found == bus.lists.end()) return 0;
    return static_cast<size_t>(std::count_if(found->second->entries.begin(), found->second->entries.end(),
                                             [](const std::unique_ptr<Entry>& e) { return !e->removed; }));
}

void EventGroup::RemoveAllListener() {
    for (ListenerId id : m_ids)
        EventBus::RemoveListener(id);
    m_ids.clear();
}

}  // namespace kavo::platform::gameframework
