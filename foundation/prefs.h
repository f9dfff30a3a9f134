// Typed settings in the engine's persistent key-value store (SettingsStore::Current()).
//
//   IntPrefs level("Lv", profile);      // stored under profile->Key() + "|Lv"
//   int lv = level;                      // read once from the store (or the default), then cached
//   level.SetValue(lv + 1);              // written through at once; an equal value writes nothing
//   BoolPrefs tips("Tips", nullptr, true);
//   ArrPrefs<int> ids("Ids");  ids.Set({1, 2, 3});  // stored as the text "1|2|3"
//
// A setting reads the store lazily, once, and writes through on change. With a group key the stored key is
// the group's key, "|" and the setting's own key (stored files rely on this form); when the group's version
// changes the key is rebuilt and a value written through this object moves to the new key. A value stored
// under the bare key before grouping is still found. Delete() removes the stored value; this object then
// reads the type's zero value (0, false, no text, an empty array), a new object for the key its default.
//
// Settings are values: a copy carries its own cache. Text forms are locale-free. Main thread only.
#pragma once

#include <charconv>
#include <climits>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/collection_pools.h"
#include "foundation/str_conv.h"
#include "platform/core/format.h"
#include "platform/core/type_registry.h"
#include "platform/engine/settings_store.h"

namespace kavo {

enum class RwFlag : int { None = 0, Write = 1, Read = 2, Full = 3 };
KAVO_FLAG_OPERATORS(RwFlag)

struct RwFlagExt {
    RwFlagExt() = delete;
    static constexpr RwFlag Mark(RwFlag owner, RwFlag flags) { return owner | flags; }
    static constexpr RwFlag Unmark(RwFlag owner, RwFlag flags) { return owner & ~flags; }
    static constexpr void MarkSelf(RwFlag& owner, RwFlag flags) { owner |= flags; }
    static constexpr void UnmarkSelf(RwFlag& owner, RwFlag flags) { owner &= ~flags; }
    // Every bit of `flags` is set.
    static constexpr bool Has(RwFlag owner, RwFlag flags) { return (owner & flags) == flags; }
    // At least one bit of `flags` is set.
    static constexpr bool Overlaps(RwFlag owner, RwFlag flags) { return (owner & flags) != RwFlag::None; }
};

// Implemented by the game (one per user or profile). A new Version tells every setting of the group to
// rebuild its key from Key.
class IGroupKey {
  public:
    virtual ~IGroupKey() = default;
    virtual int Version() const = 0;
    virtual std::string Key() const = 0;
};

// The store access for one value type.
template <class T>
class IPrefsAccessor {
  public:
    virtual ~IPrefsAccessor() = default;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual T Get(std::string_view key) const = 0;
    virtual void Set(std::string_view key, const T& value) const = 0;
};

class IntAccessor final : public IPrefsAccessor<int32_t> {
  public:
    static const IntAccessor& Inst();
    bool HasKey(std::string_view key) const override;
    int32_t Get(std::string_view key) const override;
    void Set(std::string_view key, const int32_t& value) const override;
};

class FloatAccessor final : public IPrefsAccessor<float> {
  public:
    static const FloatAccessor& Inst();
    bool HasKey(std::string_view key) const override;
    float Get(std::string_view key) const override;
    void Set(std::string_view key, const float& value) const override;
};

// Texts; an absent text is stored as the empty text.
class StrAccessor final : public IPrefsAccessor<std::optional<std::string>> {
  public:
    static const StrAccessor& Inst();
    bool HasKey(std::string_view key) const override;
    std::optional<std::string> Get(std::string_view key) const override;
    void Set(std::string_view key, const std::optional<std::string>& value) const override;
};

namespace detail {
void DeletePrefsKey(std::string_view key);
std::string GroupedPrefsKey(const IGroupKey& group, std::string_view valueKey);

// The value type's own equality; for floating point, NaN equals NaN.
template <class T>
bool PrefsEquals(const T& a, const T& b) {
    if constexpr (std::floating_point<T>) {
        return a == b || (std::isnan(a) && std::isnan(b));
    } else {
        return a == b;
    }
}
}  // namespace detail

template <class T>
class Prefs {
  public:
    using Accessor = IPrefsAccessor<T>;
    // The version mark of a key that was never built.
    static constexpr int kNeverBuilt = INT_MIN;

    Prefs(std::string key, std::shared_ptr<IGroupKey> groupKey, T defValue, const Accessor& accessor)
        : m_value(defValue),
          m_key(key),
          m_valueKey(std::move(key)),
          m_groupKey(std::move(groupKey)),
          m_accessor(&accessor),
          m_defValue(std::move(defValue)) {
        UpdateKey(false);
    }

    // The cached value; the first read takes it from the store (the key, else the bare key of a value
    // stored before grouping, else the default).
    const T& Value() {
        UpdateKey(false);
        if (RwFlagExt::Overlaps(m_rwFlag, RwFlag::Full)) return m_value;
        if (m_accessor->HasKey(m_key)) {
            m_value = m_accessor->Get(m_key);
        } else if (m_groupKey && m_accessor->HasKey(m_valueKey)) {
            m_value = m_accessor->Get(m_valueKey);
        } else {
            m_value = m_defValue;
        }
        RwFlagExt::MarkSelf(m_rwFlag, RwFlag::Read);
        return m_value;
    }

    // Caches and writes the value at once, unless it equals the value already read or written.
    void SetValue(T value) {
        UpdateKey(false);
        if (RwFlagExt::Overlaps(m_rwFlag, RwFlag::Full) && detail::PrefsEquals(value, m_value)) return;
        m_value = std::move(value);
        RwFlagExt::MarkSelf(m_rwFlag, RwFlag::Write);
        m_accessor->Set(m_key, m_value);
    }

    // Removes the stored value; this object reads the type's zero value from now on.
    void Delete() {
        UpdateKey(true);
        m_value = T();
        m_groupKeyVer = kNeverBuilt;
        RwFlagExt::MarkSelf(m_rwFlag, RwFlag::Write);
        detail::DeletePrefsKey(m_key);
    }

    // Rebuilds the key when the group's version changed. A value written through this object moves to the
    // new key (unless `notWrite`); one only read is read again under it.
    void UpdateKey(bool notWrite = false) {
        if (!m_groupKey) return;
        int version = m_groupKey->Version();
        if (version == m_groupKeyVer) return;
        m_groupKeyVer = version;
        std::string oldKey = std::move(m_key);
        m_key = detail::GroupedPrefsKey(*m_groupKey, m_valueKey);
        if (RwFlagExt::Has(m_rwFlag, RwFlag::Write) && oldKey != m_key) {
            detail::DeletePrefsKey(oldKey);
            if (!notWrite) m_accessor->Set(m_key, m_value);
        }
        RwFlagExt::UnmarkSelf(m_rwFlag, RwFlag::Read);
    }

    // The key used in the store now.
    const std::string& Key() const { return m_key; }

  private:
    T m_value;
    std::string m_key;
    std::string m_valueKey;
    RwFlag m_rwFlag = RwFlag::None;
    int m_groupKeyVer = kNeverBuilt;
    std::shared_ptr<IGroupKey> m_groupKey;
    const Accessor* m_accessor;
    T m_defValue;
};

class IntPrefs {
  public:
    explicit IntPrefs(std::string key, std::shared_ptr<IGroupKey> groupKey = nullptr, int32_t defValue = 0)
        : m_value(std::move(key), std::move(groupKey), defValue, IntAccessor::Inst()) {}
    int32_t Value() { return m_value.Value(); }
    void SetValue(int32_t value) { m_value.SetValue(value); }
    void Delete() { m_value.Delete(); }
    operator int32_t() { return Value(); }

  private:
    Prefs<int32_t> m_value;
};

class FloatPrefs {
  public:
    explicit FloatPrefs(std::string key, std::shared_ptr<IGroupKey> groupKey = nullptr, float defValue = 0)
        : m_value(std::move(key), std::move(groupKey), defValue, FloatAccessor::Inst()) {}
    float Value() { return m_value.Value(); }
    void SetValue(float value) { m_value.SetValue(value); }
    void Delete() { m_value.Delete(); }
    operator float() { return Value(); }

  private:
    Prefs<float> m_value;
};

// The default is no text; after Delete() this object reads no text.
class StringPrefs {
  public:
    explicit StringPrefs(std::string key, std::shared_ptr<IGroupKey> groupKey = nullptr,
                         std::optional<std::string> defValue = std::nullopt)
        : m_value(std::move(key), std::move(groupKey), std::move(defValue), StrAccessor::Inst()) {}
    const std::optional<std::string>& Value() { return m_value.Value(); }
    void SetValue(std::optional<std::string> value) { m_value.SetValue(std::move(value)); }
    void Delete() { m_value.Delete(); }
    operator std::optional<std::string>() { return Value(); }

  private:
    Prefs<std::optional<std::string>> m_value;
};

// Stored as the int 1 (true) or 0 (false); any stored int but 1 reads false.
class BoolPrefs {
  public:
    explicit BoolPrefs(std::string key, std::shared_ptr<IGroupKey> groupKey = nullptr, bool defValue = false)
        : m_value(std::move(key), std::move(groupKey), defValue ? 1 : 0, IntAccessor::Inst()) {}
    bool Value() { return m_value.Value() == 1; }
    void SetValue(bool value) { m_value.SetValue(value ? 1 : 0); }
    void Delete() { m_value.Delete(); }
    operator bool() { return Value(); }

  private:
    Prefs<int32_t> m_value;
};

// Stored as the member's integer. Enumerations of up to 32 bits; a stored int that names no member reads
// as that value.
template <Enumeration T>
class EnumPrefs {
    static_assert(sizeof(std::underlying_type_t<T>) <= sizeof(int32_t), "stored as a 32-bit int");

  public:
    explicit EnumPrefs(std::string key, std::shared_ptr<IGroupKey> groupKey = nullptr, T defValue = T())
        : m_value(std::move(key), std::move(groupKey), ToInt(defValue), IntAccessor::Inst()) {}
    T Value() { return detail::EnumFromBits<T>(m_value.Value()); }
    void SetValue(T value) { m_value.SetValue(ToInt(value)); }
    void Delete() { m_value.Delete(); }
    operator T() { return Value(); }

  private:
    static int32_t ToInt(T value) {
        // A uint32 member above INT32_MAX keeps its bit pattern.
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(detail::EnumBits(value))));
    }
    Prefs<int32_t> m_value;
};

namespace detail {

template <class T>
concept ArrPrefsElement =
    std::same_as<T, std::string> || std::same_as<T, bool> || NumericValue<T> || std::is_enum_v<T>;

template <ArrPrefsElement T>
void AppendPrefsText(std::string& out, const T& value) {
    if constexpr (std::same_as<T, std::string>) {
        out += value;
    } else if constexpr (std::same_as<T, bool>) {
        out += BoolText(value);
    } else if constexpr (std::is_enum_v<T>) {
        out += EnumName(value);
    } else if constexpr (std::floating_point<T>) {
        out += ToInvariantText(value);
    } else {
        char buffer[24];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
        out.append(buffer, end);
    }
}

// One stored element back, by the text conversions: a text as it is; a bool from "True"/"False" (any case)
// or a number (non-zero is true); an integer exactly, else from a decimal number rounded half to even (out
// of range: an error log); a float as such; an enumeration by member name or number. What cannot be read
// gives the type's default; stored text never raises.
template <ArrPrefsElement T>
T ParsePrefsElement(std::string_view part) {
    if constexpr (std::is_enum_v<T>) {
        T value{};
        return TryParseEnum(part, value) ? value : T{};  // StrConv::ToEnum would raise
    } else if constexpr (std::floating_point<T>) {
        return StrConv::ToNumber<T>(part, T{});  // read as T itself, not narrowed from a double
    } else {
        return StrConv::ParseAny<T>(part);
    }
}

}  // namespace detail

// An array stored as the texts of its elements joined with "|". Elements must not contain "|" themselves
// (there is no escaping; stored data relies on the plain form).
template <detail::ArrPrefsElement T>
class ArrPrefs {
  public:
    explicit ArrPrefs(std::string key, std::shared_ptr<IGroupKey> groupKey = nullptr)
        : m_value(std::move(key), std::move(groupKey), std::string(), StrAccessor::Inst()) {}

    // The stored array; empty when nothing (or an empty text) is stored.
    std::vector<T> Get() {
        std::vector<T> out;
        const std::optional<std::string>& text = m_value.Value();
        if (!text) return out;
        StrConv::ToArr<T>(*text, StrConv::ArrSplitLv1, out, &detail::ParsePrefsElement<T>);
        return out;
    }

    // Stores the elements' texts; an empty array deletes the setting.
    void Set(const std::vector<T>& value) {
        if (value.empty()) {
            Delete();
            return;
        }
        auto sb = SbPool::Get();
        for (size_t i = 0; i < value.size(); ++i) {
            if (i > 0) *sb += StrConv::ChrArrSplitLv1;
            detail::AppendPrefsText<T>(*sb, value[i]);
        }
        m_value.SetValue(SbPool::PutAndToStr(std::move(sb)));
    }

    void Delete() { m_value.Delete(); }

  private:
    Prefs<std::optional<std::string>> m_value;
};

}  // namespace kavo
