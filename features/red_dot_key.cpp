/*
 * Holds the process-wide list of red-dot keys with their names, starting with None alone.
 * Registration checks two sets for a repeated number or name, then inserts into a list sorted by
 * number, which the name and key lookups scan.
 */
#include "features/red_dot_key.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/logger.h"
#include "platform/core/type_registry.h"
#include "platform/runtime/host.h"

namespace kavo {

KAVO_ENUM(ERedDotKeyType, None);
KAVO_ENUM(ERedDotOSType, Count, Tips);

namespace {

std::vector<RedDotKeyRegistry::Entry> InitialKeys() {
    return {{ERedDotKeyType::None, "None"}};
}

struct Registry {
    std::vector<RedDotKeyRegistry::Entry> keys = InitialKeys();
    // These sets must mirror the key list, so 0 and "None" are taken from the start.
    std::unordered_set<int32_t> values{0};
    std::unordered_set<std::string> names{"None"};
};

Registry& Reg() {
    static Registry registry;
    return registry;
}
std::vector<RedDotKeyRegistry::Entry>& Registered() {
    return Reg().keys;
}

// Compares as unsigned, which puts negative keys after all others: -1 becomes 4294967295.
uint32_t Order(ERedDotKeyType key) {
    return static_cast<uint32_t>(ToInt(key));
}

const platform::HostRegistration kRedDotKeys({"red dot keys", {}, nullptr, [] { Reg() = Registry(); }});

}  // namespace

bool RedDotKeyRegistry::Register(ERedDotKeyType key, std::string name) {
    auto& keys = Registered();
    if (name.empty()) {
        Logger::LogError("红点key注册失败 名称为空 {0}", ToInt(key));
        return false;
    }
    if (Reg().values.count(ToInt(key)) || Reg().names.count(name)) {
        Logger::LogError("红点key注册失败 已存在 {0} {1}", ToInt(key), name);
        return false;
    }
    Reg().values.insert(ToInt(key));
    Reg().names.insert(name);
    // Keeps the list sorted whatever the order of registration: 7 goes between 4 and 9.
    auto at = std::upper_bound(keys.begin(), keys.end(), Order(key),
                               [](uint32_t order, const Entry& e) { return order < Order(e.key); });
    keys.insert(at, Entry{key, std::move(name)});
    return true;
}

// This is the live list, so a later registration can invalidate iterators and references to its
// entries.
const std::vector<RedDotKeyRegistry::Entry>& RedDotKeyRegistry::Keys() {
    return Registered();
}

bool RedDotKeyRegistry::IsRegistered(ERedDotKeyType key) {
    return Reg().values.count(ToInt(key)) > 0;
}

std::string RedDotKeyRegistry::NameOf(ERedDotKeyType key) {
    for (const Entry& e : Registered())
        if (e.key == key) return e.name;
    // An unregistered key still gets a printable name, such as "42" for 42.
    return std::to_string(ToInt(key));
}

std::optional<ERedDotKeyType> RedDotKeyRegistry::FindName(std::string_view name) {
    for (const Entry& e : Registered())
        if (e.name == name) return e.key;
    return std::nullopt;
}

}  // namespace kavo
