// The red-dot keys. `ERedDotKeyType` is an int-backed key: the framework names only `None`; a game adds its
// own keys, as (value, name) pairs, to RedDotKeyRegistry before RedDotMgr initialises, and the manager makes
// one node per registered key.
//
//   constexpr auto kMail = static_cast<ERedDotKeyType>(10);
//   RedDotKeyRegistry::Register(kMail, "Mail");
//
// The registry is emptied back to `None` with each host. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavo {

enum class ERedDotKeyType : int32_t { None = 0 };

// The kind of a recorded change (see red_dot_stack.h).
enum class ERedDotOSType : int32_t { Count = 0, Tips = 1 };

inline int32_t ToInt(ERedDotKeyType key) {
    return static_cast<int32_t>(key);
}

class RedDotKeyRegistry {
  public:
    struct Entry {
        ERedDotKeyType key;
        std::string name;
    };

    RedDotKeyRegistry() = delete;

    // Adds a key. Refused with an error log (false) for an empty name, or a value or name already
    // registered.
    static bool Register(ERedDotKeyType key, std::string name);
    // Every registered key in the enumeration's order: ascending by unsigned value.
    static const std::vector<Entry>& Keys();
    static bool IsRegistered(ERedDotKeyType key);
    // The registered name, else the key's number in decimal.
    static std::string NameOf(ERedDotKeyType key);
    static std::optional<ERedDotKeyType> FindName(std::string_view name);
};

}  // namespace kavo
