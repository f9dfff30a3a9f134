// Checks and normalises the names of bound members: "u_" + a kind ("Com", "Data", "Event", "UI") + a name
// whose first letter is upper case, e.g. "u_ComTitleText". Used by the generated interface code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavo {

class NameUtility {
  public:
    NameUtility() = delete;

    static constexpr std::string_view FirstName = "u_";
    static constexpr std::string_view ComponentName = "Com";
    static constexpr std::string_view DataName = "Data";
    static constexpr std::string_view EventName = "Event";
    static constexpr std::string_view UIName = "UI";
    static constexpr std::string_view NameRegex = "[^a-z0-9A-Z_]";
    static constexpr bool Big = true;

    // Not empty and starts with "u_" + otherName (ordinal).
    static bool CheckFirstName(std::string_view name, std::string_view otherName);
    static bool CheckComponentName(std::string_view name) { return CheckFirstName(name, ComponentName); }
    static bool CheckDataName(std::string_view name) { return CheckFirstName(name, DataName); }
    static bool CheckEventName(std::string_view name) { return CheckFirstName(name, EventName); }
    static bool CheckUIName(std::string_view name) { return CheckFirstName(name, UIName); }

    // Removes every "(Clone)", then every character outside a-z, 0-9, A-Z and "_".
    static std::string GetQualifiedName(std::string_view name);

    // On the qualified name: the character at `index` made upper case (a-z), kept (A-Z) or replaced by "A"
    // (anything else). An empty name logs "名字是空的 无法判断 请检查" and comes back as given; an index at
    // or past the qualified name's length logs "替换后名称长度不符 {0} 长度:{1} < {2}" (qualified name,
    // length, index) and gives the qualified name.
    static std::string ToUpperByIndex(std::string_view name, uint32_t index);
    static std::string ToFirstUpper(std::string_view name) { return ToUpperByIndex(name, 0); }

    // Upper-cases the character right after "u_" + otherName (by ToUpperByIndex). An empty name logs
    // "名字是空的 无法判断 请检查", a name without the prefix "当前命名 不符合 u_" + otherName + " 规范
    // 无法检查是否大写"; both come back unchanged.
    static std::string ChangeToBigName(std::string_view name, std::string_view otherName);
};

}  // namespace kavo
