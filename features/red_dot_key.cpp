#include "features/red_dot_key.h"

#include <algorithm>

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

std::vector<RedDotKeyRegistry::Entry>& Registered() {
    static std::vector<RedDotKeyRegistry::Entry> keys = InitialKeys();
    return keys;
}

uint32_t Order(ERedDotKeyType key) {
    return static_cast<uint32_t>(ToInt(key));
}

const platform::HostRegistration kRedDotKeys({"red dot keys", {}, nullptr, [] {
                                                  Registered() = InitialKeys();
                                              }});

}  // namespace

bool RedDotKeyRegistry::Register(ERedDotKeyType key, std::string name) {
    auto& keys = Registered();
    if (name.empty()) {
        Logger::LogError("红点key注册失败 名称为空 {0}", ToInt(key));
        return false;
    }
    for (const Entry& e : keys) {
        if (e.key == key || e.name == name) {
            Logger::LogError("红点key注册失败 已存在 {0} {1}", ToInt(key), name);
            return false;
        }
    }
    auto at = std::upper_bound(keys.begin(), keys.end(), Order(key),
                               [](uint32_t order, const Entry& e) { return order < Order(e.key); });
    keys.insert(at, Entry{key, std::move(name)});
    return true;
}

const std::vector<RedDotKeyRegistry::Entry>& RedDotKeyRegistry::Keys() {
    return Registered();
}

bool RedDotKeyRegistry::IsRegistered(ERedDotKeyType key) {
    const auto& keys = Registered();
    return std::any_of(keys.begin(), keys.end(), [key](const Entry& e) { return e.key == key; });
}

std::string RedDotKeyRegistry::NameOf(ERedDotKeyType key) {
    for (const Entry& e : Registered())
        if (e.key == key) return e.name;
    return std::to_string(ToInt(key));
}

std::optional<ERedDotKeyType> RedDotKeyRegistry::FindName(std::string_view name) {
    for (const Entry& e : Registered())
        if (e.name == name) return e.key;
    return std::nullopt;
}

}  // namespace kavo
