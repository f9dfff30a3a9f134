/*
 * Connects the typed settings to the engine's key-value store. The three accessors hold no state:
 * they are function-local singletons that forward to the store, one per stored type. Caching,
 * defaults and key changes are left to the Prefs template, which calls an accessor and the two
 * helpers at the end.
 */
#include "foundation/prefs.h"

#include "foundation/str_util.h"

namespace kavo {

namespace {
// Asked for anew on each call, so no accessor keeps a reference to a store.
platform::SettingsStore& Store() {
    return platform::SettingsStore::Current();
}
}  // namespace

const IntAccessor& IntAccessor::Inst() {
    static const IntAccessor inst;
    return inst;
}
bool IntAccessor::HasKey(std::string_view key) const {
    return Store().HasKey(key);
}
int32_t IntAccessor::Get(std::string_view key) const {
    return Store().GetInt(key);
}
void IntAccessor::Set(std::string_view key, const int32_t& value) const {
    Store().SetInt(key, value);
}

const FloatAccessor& FloatAccessor::Inst() {
    static const FloatAccessor inst;
    return inst;
}
bool FloatAccessor::HasKey(std::string_view key) const {
    return Store().HasKey(key);
}
float FloatAccessor::Get(std::string_view key) const {
    return Store().GetFloat(key);
}
void FloatAccessor::Set(std::string_view key, const float& value) const {
    Store().SetFloat(key, value);
}

const StrAccessor& StrAccessor::Inst() {
    static const StrAccessor inst;
    return inst;
}
bool StrAccessor::HasKey(std::string_view key) const {
    return Store().HasKey(key);
}
std::optional<std::string> StrAccessor::Get(std::string_view key) const {
    return Store().GetString(key);
}
void StrAccessor::Set(std::string_view key, const std::optional<std::string>& value) const {
    // Both branches are views, so the text is not copied here.
    Store().SetString(key, value ? std::string_view(*value) : std::string_view());
}

namespace detail {

void DeletePrefsKey(std::string_view key) {
    Store().DeleteKey(key);
}

// A group key "u7" and a value key "Lv" give "u7|Lv".
std::string GroupedPrefsKey(const IGroupKey& group, std::string_view valueKey) {
    return StrUtil::Concat(group.Key(), "|", valueKey);
}

}  // namespace detail

}  // namespace kavo
