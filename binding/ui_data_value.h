// Data values: the typed, bindable value a datum of a template's data table carries.
//
//   auto v = std::make_shared<UIDataValueInt>();
//   v->AddValueChangeAction(Delegate<void()>(bind, &MyBind::OnValueChanged));   // untyped: every store
//   v->SetValue(5, /*force*/ false, /*notify*/ true);                           // true: stored, both lists run
//   v->SetValue(5, false, true);                                                // false: equal, nobody told
//
// Assignment (SetValue): an equal value without `force` changes nothing; otherwise the value is stored, the
// untyped subscribers run whatever `notify` says (binds update even on a silent store), and the typed
// (new, old) subscribers run only when `notify` is set. An exception from a subscriber is logged, stops the
// rest of that list (and the typed list, when the untyped one threw) and reaches the caller; the value is
// already stored by then.
//
// Equality per kind (EqualsValue, which the assignment uses): floats within ValueFloatEquals, vectors and
// colours within VectorNearlyEqual, texts ordinally with absent equal only to absent, lists element by
// element. Reads and type checks are exact-type: an Int value is never read as a Long.
//
// List kinds keep one list object for their life and copy a given list in, so a caller's later changes to
// the list it passed do not reach the value; their typed subscribers get a snapshot of the previous
// elements as the old value. An absent list is an ArgumentError raised before anything changes.
//
// Thread affinity: main thread only.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/errors.h"
#include "platform/core/object.h"
#include "platform/core/ref_object.h"
#include "platform/core/type_registry.h"
#include "platform/document/serialized_fields.h"
#include "platform/engine/color.h"
#include "platform/engine/mathf.h"
#include "platform/engine/vector.h"

namespace kavo {

// The kind of a value. The authoring tool describes the kinds a bind accepts as bits `1 << kind`.
enum class EUIBindDataType : int32_t {
    Bool = 0,
    String = 1,
    Int = 2,
    Float = 3,
    Vector3 = 4,
    List_Int = 5,
    List_Long = 6,
    List_String = 7,
    Long = 8,
    Uint = 9,
    Ulong = 10,   // no value class
    Double = 11,  // no value class
    Vector2 = 12,
    Color = 13,
};

// A text that may be absent (absent and "" are different values).
using UIDataText = std::optional<std::string>;
// The list values: one list object owned by the value for its life.
using UIDataListInt = std::shared_ptr<std::vector<int32_t>>;
using UIDataListLong = std::shared_ptr<std::vector<int64_t>>;
using UIDataListString = std::shared_ptr<std::vector<std::string>>;

// The three float equalities of the binding layer are kept apart on purpose: value storage uses
// ValueFloatEquals, vectors and colours VectorNearlyEqual, condition comparisons and tween guards
// ConditionFloatEquals.
inline bool ValueFloatEquals(float a, float b) {
    return std::fabs(a - b) < 0.0001f;
}
// Relative: |a - b| < max(1e-6 * max(|a|, |b|), 8 * the smallest denormal).
inline bool ConditionFloatEquals(float a, float b) {
    return Mathf::Approximately(a, b);
}
// `sqrDistance` is the sum of squared component differences.
inline bool VectorNearlyEqual(float sqrDistance) {
    return sqrDistance < 9.99999944e-11f;
}

// The descriptor of a value type named in messages: "Int32", "String" for a text, "List<Int32>" for a list.
template <class T>
struct UIDataValueTypeOf {
    static const TypeInfo& Get() { return TypeOf<T>(); }
};
template <>
struct UIDataValueTypeOf<UIDataText> {
    static const TypeInfo& Get() { return TypeOf<std::string>(); }
};
template <class E>
struct UIDataValueTypeOf<std::shared_ptr<std::vector<E>>> {
    static const TypeInfo& Get() { return TypeOf<std::vector<E>>(); }
};

namespace detail {
// Logs the exception being handled as an error (a value's subscriber threw).
void LogValueCallbackException();
}  // namespace detail

// The root of all values.
class UIDataValue : public RefObject {
  public:
    using Action = Delegate<void()>;

    virtual EUIBindDataType UIBindDataType() const = 0;
    // The value type, as named in messages.
    virtual const TypeInfo& UIDataValueType() const = 0;

    // Object equality: true only for this very value or a raw value of exactly the value type that the
    // kind's rule finds equal (another value object does not qualify).
    virtual bool Equals(const Object& obj) const { return obj.Ref().get() == this; }
    virtual size_t GetHashCode() const { return std::hash<const void*>{}(this); }

    // The untyped subscribers, identified by their delegate: adding one that is there moves it to the end.
    void AddValueChangeAction(const Action& action) {
        m_OnValueChangAction.Remove(action);
        m_OnValueChangAction.Add(action);
    }
    void RemoveValueChangeAction(const Action& action) { m_OnValueChangAction.Remove(action); }
    void InvokeValueChangAction();
    int ValueChangeActionCount() const { return m_OnValueChangAction.Count(); }

  protected:
    friend class UIDataHelper;
    // Assignment from another value of the same value type, with force and notify set; false (logged) for
    // an absent value or another value type.
    virtual bool SetValueFrom(const UIDataValue* dataValue) = 0;

  private:
    MulticastDelegate<void()> m_OnValueChangAction;
};

template <class T>
class IUIDataValue {
  public:
    virtual ~IUIDataValue() = default;
    virtual const T& GetValue() const = 0;
};

namespace detail {
template <class T>
struct IsListValue : std::false_type {};
template <class E>
struct IsListValue<std::shared_ptr<std::vector<E>>> : std::true_type {};

[[noreturn]] void ThrowAbsentList();
void LogSetValueFromAbsent(const TypeInfo& valueType);
void LogSetValueFromMismatch(const TypeInfo& valueType, const TypeInfo& given);
}  // namespace detail

template <class T>
class UIDataValueBase : public UIDataValue, public IUIDataValue<T> {
  public:
    using ValueType = T;
    using ChangeAction = Delegate<void(const T& newValue, const T& oldValue)>;

    // The current value (for the list kinds the value's own list object).
    const T& GetValue() const final { return m_Value; }

    bool SetValue(const T& value, bool force, bool notify) {
        if (!force && EqualsValue(value)) return false;
        T old = RememberOld(notify);
        SetValueFrom(value);
        InvokeValueChangAction();
        if (notify) InvokeValueChangAction(value, old);
        return true;
    }

    // From another value of the same value type T.
    bool SetValueFrom(const UIDataValue* dataValue, bool force, bool notify) {
        if (!dataValue) {
            detail::LogSetValueFromAbsent(UIDataValueTypeOf<T>::Get());
            return false;
        }
        auto typed = dynamic_cast<const UIDataValueBase<T>*>(dataValue);
        if (!typed) {
            detail::LogSetValueFromMismatch(UIDataValueTypeOf<T>::Get(), dataValue->UIDataValueType());
            return false;
        }
        return SetValue(typed->m_Value, force, notify);
    }

    void AddValueChangeAction(const ChangeAction& action) {
        m_OnValueChangeAction.Remove(action);
        m_OnValueChangeAction.Add(action);
    }
    void RemoveValueChangeAction(const ChangeAction& action) { m_OnValueChangeAction.Remove(action); }
    using UIDataValue::AddValueChangeAction;
    using UIDataValue::InvokeValueChangAction;
    using UIDataValue::RemoveValueChangeAction;

    void InvokeValueChangAction(const T& newValue, const T& oldValue) {
        try {
            m_OnValueChangeAction.Invoke(newValue, oldValue);
        } catch (...) {
            detail::LogValueCallbackException();
            throw;
        }
    }

  protected:
    UIDataValueBase() = default;
    explicit UIDataValueBase(T initial) : m_Value(std::move(initial)) {}

    bool SetValueFrom(const UIDataValue* dataValue) final { return SetValueFrom(dataValue, true, true); }
    // Stores the value: plain assignment, or for a list copy-in into the one owned list.
    virtual void SetValueFrom(const T& value) {
        if constexpr (kIsList) {
            if (!value) detail::ThrowAbsentList();
            if (!m_Value) {
                m_Value = value;
            } else if (value != m_Value) {
                *m_Value = *value;
            }
        } else {
            m_Value = value;
        }
    }
    virtual bool EqualsValue(const T& value) const = 0;

    T m_Value{};

  private:
    static constexpr bool kIsList = detail::IsListValue<T>::value;

    // The old value handed to typed subscribers: for a list a snapshot of its elements (the own list is
    // about to receive the new ones), taken only when someone will read it.
    T RememberOld(bool notify) const {
        if constexpr (kIsList) {
            if (notify && !m_OnValueChangeAction.IsEmpty() && m_Value)
                return std::make_shared<typename T::element_type>(*m_Value);
        }
        return m_Value;
    }

    MulticastDelegate<void(const T&, const T&)> m_OnValueChangeAction;
};

// ---- the kinds ----

enum class UIDataOrder { Greater, Less, GreaterEqual, LessEqual };

namespace detail {

void LogBoolOrdering(UIDataOrder op);
void LogColorOrdering();

template <class A, class B>
bool Ordered(UIDataOrder op, const A& a, const B& b) {
    switch (op) {
        case UIDataOrder::Greater:
            return a > b;
        case UIDataOrder::Less:
            return a < b;
        case UIDataOrder::GreaterEqual:
            return a >= b;
        case UIDataOrder::LessEqual:
            return a <= b;
    }
    return false;
}

// Per kind: the value type, the raw type object equality accepts, the equality rule, the ordering, the
// text form and the hash.
template <EUIBindDataType K>
struct UIDataKind;

template <class N>
struct NumberKind {
    using Value = N;
    using Raw = N;
    static constexpr bool kOrdered = true;
    static N Initial() { return N{}; }
    static bool Equal(N a, N b) { return a == b; }
    static bool Compare(UIDataOrder op, N a, N b) { return Ordered(op, a, b); }
    static std::string Text(N v) { return std::to_string(v); }
    static size_t Hash(N v) { return std::hash<N>{}(v); }
};

template <>
struct UIDataKind<EUIBindDataType::Bool> {
    using Value = bool;
    using Raw = bool;
    static constexpr bool kOrdered = true;
    static bool Initial() { return false; }
    static bool Equal(bool a, bool b) { return a == b; }
    static bool Compare(UIDataOrder op, bool, bool) {
        LogBoolOrdering(op);
        return false;
    }
    static std::string Text(bool v) { return v ? "True" : "False"; }
    static size_t Hash(bool v) { return v ? 1 : 0; }
};

template <>
struct UIDataKind<EUIBindDataType::String> {
    using Value = UIDataText;
    using Raw = std::string;
    static constexpr bool kOrdered = true;
    static UIDataText Initial() { return std::nullopt; }
    static bool Equal(const UIDataText& a, const UIDataText& b) { return a == b; }
    static bool Compare(UIDataOrder, const UIDataText&, const UIDataText&) { return false; }
    static std::string Text(const UIDataText& v) { return v.value_or(std::string()); }
    static size_t Hash(const UIDataText& v) { return v ? std::hash<std::string>{}(*v) : 0; }
};

template <>
struct UIDataKind<EUIBindDataType::Int> : NumberKind<int32_t> {};
template <>
struct UIDataKind<EUIBindDataType::Long> : NumberKind<int64_t> {};
template <>
struct UIDataKind<EUIBindDataType::Uint> : NumberKind<uint32_t> {};

std::string FloatText(float v);

template <>
struct UIDataKind<EUIBindDataType::Float> {
    using Value = float;
    using Raw = float;
    static constexpr bool kOrdered = true;
    static float Initial() { return 0.0f; }
    static bool Equal(float a, float b) { return ValueFloatEquals(a, b); }
    static bool Compare(UIDataOrder op, float a, float b) { return Ordered(op, a, b); }
    static std::string Text(float v) { return FloatText(v); }
    static size_t Hash(float v) { return std::hash<float>{}(v); }
};

std::string VectorText(Vector3 v);
std::string VectorText(Vector2 v);
std::string ColorText(Color c);

template <>
struct UIDataKind<EUIBindDataType::Vector3> {
    using Value = Vector3;
    using Raw = Vector3;
    static constexpr bool kOrdered = true;
    static Value Initial() { return Value(); }
    static bool Equal(Value a, Value b) {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return VectorNearlyEqual(dx * dx + dy * dy + dz * dz);
    }
    static bool Compare(UIDataOrder, Value, Value) { return false; }
    static std::string Text(Value v) { return VectorText(v); }
    static size_t Hash(Value v) {
        return std::hash<float>{}(v.x) ^ (std::hash<float>{}(v.y) << 2) ^ (std::hash<float>{}(v.z) >> 2);
    }
};

template <>
struct UIDataKind<EUIBindDataType::Vector2> {
    using Value = Vector2;
    using Raw = Vector2;
    static constexpr bool kOrdered = true;
    static Value Initial() { return Value(); }
    static bool Equal(Value a, Value b) {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return VectorNearlyEqual(dx * dx + dy * dy);
    }
    static bool Compare(UIDataOrder, Value, Value) { return false; }
    static std::string Text(Value v) { return VectorText(v); }
    static size_t Hash(Value v) { return std::hash<float>{}(v.x) ^ (std::hash<float>{}(v.y) << 2); }
};

template <>
struct UIDataKind<EUIBindDataType::Color> {
    using Value = Color;
    using Raw = Color;
    static constexpr bool kOrdered = true;
    static Value Initial() { return Value{1, 1, 1, 1}; }
    static bool Equal(Value a, Value b) {
        const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
        return VectorNearlyEqual(dr * dr + dg * dg + db * db + da * da);
    }
    static bool Compare(UIDataOrder, Value, Value) {
        LogColorOrdering();
        return false;
    }
    static std::string Text(Value c) { return ColorText(c); }
    static size_t Hash(Value c) {
        return std::hash<float>{}(c.r) ^ (std::hash<float>{}(c.g) << 1) ^ (std::hash<float>{}(c.b) << 2) ^
               (std::hash<float>{}(c.a) >> 1);
    }
};

template <class E, bool kIsOrdered>
struct ListKind {
    using Value = std::shared_ptr<std::vector<E>>;
    using Raw = std::vector<E>;
    static constexpr bool kOrdered = kIsOrdered;
    static Value Initial() { return std::make_shared<std::vector<E>>(); }
    static bool EqualRaw(const Value& own, const std::vector<E>& other) { return own && *own == other; }
    static bool Equal(const Value& own, const Value& other) {
        if (!other) ThrowAbsentList();
        return EqualRaw(own, *other);
    }
    static bool Compare(UIDataOrder op, const Value& a, const Value& b) {
        return detail::Ordered(op, a ? a->size() : 0, b ? b->size() : 0);
    }
    static std::string Text(const Value&) { return TypeOf<std::vector<E>>().Name(); }
    static size_t Hash(const Value& v) { return v ? std::hash<const void*>{}(v.get()) : 0; }
};

template <>
struct UIDataKind<EUIBindDataType::List_Int> : ListKind<int32_t, true> {};
template <>
struct UIDataKind<EUIBindDataType::List_Long> : ListKind<int64_t, true> {};
template <>
struct UIDataKind<EUIBindDataType::List_String> : ListKind<std::string, false> {};

template <class Traits>
bool EqualRaw(const typename Traits::Value& own, const typename Traits::Raw& raw) {
    if constexpr (requires { Traits::EqualRaw(own, raw); }) {
        return Traits::EqualRaw(own, raw);
    } else if constexpr (std::is_same_v<typename Traits::Value, UIDataText>) {
        return own.has_value() && *own == raw;
    } else {
        return Traits::Equal(own, raw);
    }
}

}  // namespace detail

// The shared body of the value classes: `Self` is the class itself, K its kind.
template <class Self, EUIBindDataType K>
class UIDataValueKind : public UIDataValueBase<typename detail::UIDataKind<K>::Value> {
    using Traits = detail::UIDataKind<K>;

  public:
    using ValueType = typename Traits::Value;

    UIDataValueKind() : UIDataValueBase<ValueType>(Traits::Initial()) {}

    EUIBindDataType UIBindDataType() const override { return K; }
    const TypeInfo& UIDataValueType() const override { return UIDataValueTypeOf<ValueType>::Get(); }
    std::string ToString() const override { return Traits::Text(this->m_Value); }
    size_t GetHashCode() const override { return Traits::Hash(this->m_Value); }

    bool Equals(const Object& obj) const override {
        if (obj.IsNull()) return false;
        if (obj.Ref().get() == this) return true;
        if (!obj.Is<typename Traits::Raw>()) return false;
        return detail::EqualRaw<Traits>(this->m_Value, obj.As<typename Traits::Raw>());
    }
    // Typed equality: false for absent or a value of another class, true for this very value.
    bool Equals(const Self* other) const {
        if (!other) return false;
        if (other == this) return true;
        if (typeid(*other) != typeid(*this)) return false;
        return Traits::Equal(this->m_Value, other->m_Value);
    }
    // The == of two possibly absent values.
    static bool Equal(const Self* a, const Self* b) {
        if (!a || !b) return a == b;
        return a->Equals(b);
    }

    // Documents store the value as "m_Value" (a list kind as its elements; a null list reads as an empty one,
    // as the engine restores lists).
    static void DescribeFields(platform::FieldList<Self>& f) {
        f.template Field<ValueType>("m_Value", &Self::m_Value);
        if constexpr (detail::IsListValue<ValueType>::value) f.AfterLoad(&Self::KeepListObject);
    }

    friend bool operator==(const Self& a, const Self& b) { return a.Equals(&b); }
    friend bool operator>(const Self& a, const Self& b) requires Traits::kOrdered {
        return Traits::Compare(UIDataOrder::Greater, a.m_Value, b.m_Value);
    }
    friend bool operator<(const Self& a, const Self& b) requires Traits::kOrdered {
        return Traits::Compare(UIDataOrder::Less, a.m_Value, b.m_Value);
    }
    friend bool operator>=(const Self& a, const Self& b) requires Traits::kOrdered {
        return Traits::Compare(UIDataOrder::GreaterEqual, a.m_Value, b.m_Value);
    }
    friend bool operator<=(const Self& a, const Self& b) requires Traits::kOrdered {
        return Traits::Compare(UIDataOrder::LessEqual, a.m_Value, b.m_Value);
    }

  protected:
    bool EqualsValue(const ValueType& value) const override { return Traits::Equal(this->m_Value, value); }

  private:
    void KeepListObject() {
        if (!this->m_Value) this->m_Value = Traits::Initial();
    }
};

class UIDataValueBool : public UIDataValueKind<UIDataValueBool, EUIBindDataType::Bool> {};
class UIDataValueString : public UIDataValueKind<UIDataValueString, EUIBindDataType::String> {};
class UIDataValueInt : public UIDataValueKind<UIDataValueInt, EUIBindDataType::Int> {};
class UIDataValueFloat : public UIDataValueKind<UIDataValueFloat, EUIBindDataType::Float> {};
class UIDataValueVector3 : public UIDataValueKind<UIDataValueVector3, EUIBindDataType::Vector3> {};
class UIDataValueListInt : public UIDataValueKind<UIDataValueListInt, EUIBindDataType::List_Int> {};
class UIDataValueListLong : public UIDataValueKind<UIDataValueListLong, EUIBindDataType::List_Long> {};
class UIDataValueListString : public UIDataValueKind<UIDataValueListString, EUIBindDataType::List_String> {};
class UIDataValueLong : public UIDataValueKind<UIDataValueLong, EUIBindDataType::Long> {};
class UIDataValueUInt : public UIDataValueKind<UIDataValueUInt, EUIBindDataType::Uint> {};
class UIDataValueVector2 : public UIDataValueKind<UIDataValueVector2, EUIBindDataType::Vector2> {};
class UIDataValueColor : public UIDataValueKind<UIDataValueColor, EUIBindDataType::Color> {};

}  // namespace kavo
