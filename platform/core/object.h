// The boxed untyped value: nothing, a bool, an integer of any width, float, double, text, a list, an
// enumeration value, a reference object (engine objects included), or any other copyable value (vectors,
// colours) in a box.
//
//   Object o = int64_t{5};
//   o.Is<int64_t>();        // true
//   o.Is<int32_t>();        // false: reads are exact-type, no numeric widening
//   o.As<int32_t>();        // throws CastError
//   Object p = panel;       // std::shared_ptr<Panel>
//   p.As<std::shared_ptr<UIBase>>();  // a reference reads as any of its base classes
//   Format("{0:F1}", Object(2.25));   // "2.3": an Object formats as the value it holds
//
// Copies are cheap: primitives and short texts live inline; lists, boxed values and references are shared
// (a boxed list is immutable, so sharing never shows). An engine object that has been destroyed reads as
// null everywhere (the engine's "missing or destroyed" test); GetRefEvenIfDestroyed still reaches it.
//
// Thread affinity: main thread only, like the engine objects and reference objects a value may hold.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/ref_object.h"
#include "platform/core/type_registry.h"

namespace kavo {

class Object;

namespace detail {

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<platform::Handle<T>> : std::true_type {};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// The slot of an Integer type in the box (long and long long share a slot, as do their unsigned forms).
template <class T>
using CanonicalInt = std::conditional_t<
    std::is_signed_v<T>,
    std::conditional_t<
        sizeof(T) == 1, int8_t,
        std::conditional_t<sizeof(T) == 2, int16_t, std::conditional_t<sizeof(T) == 4, int32_t, int64_t>>>,
    std::conditional_t<sizeof(T) == 1, uint8_t,
                       std::conditional_t<sizeof(T) == 2, uint16_t,
                                          std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>>;

// A value of a type the box has no slot for, kept on the heap with its type.
class ValueBox {
  public:
    explicit ValueBox(const TypeInfo& type) : m_type(&type) {}
    virtual ~ValueBox() = default;
    const TypeInfo& Type() const { return *m_type; }
    virtual const void* Data() const = 0;
    virtual std::string ToText() const = 0;
    virtual bool Equals(const ValueBox& other) const = 0;
    virtual size_t Hash() const = 0;

  private:
    const TypeInfo* m_type;
};

// ToText found by argument-dependent lookup (a member named ToText would hide it).
template <class T>
std::string TextOf(const T& v) {
    return ToText(v);
}

template <class T>
class ValueBoxOf final : public ValueBox {
  public:
    explicit ValueBoxOf(T v) : ValueBox(TypeOf<T>()), m_value(std::move(v)) {}
    const void* Data() const override { return &m_value; }
    std::string ToText() const override {
        if constexpr (HasToStringMember<T>) {
            return m_value.ToString();
        } else if constexpr (HasToTextFunction<T>) {
            return TextOf(m_value);
        } else {
            return Type().Name();
        }
    }
    bool Equals(const ValueBox& other) const override {
        if (&other.Type() != &Type()) return false;
        if constexpr (std::equality_comparable<T>) {
            return m_value == *static_cast<const T*>(other.Data());
        } else {
            return this == &other;
        }
    }
    size_t Hash() const override {
        // Without std::hash the type alone keeps equal values hashing alike.
        if constexpr (requires(const T& v) { std::hash<T>{}(v); }) {
            return std::hash<T>{}(m_value);
        } else {
            return std::hash<const void*>{}(&Type());
        }
    }

  private:
    T m_value;
};

struct ListData {
    const TypeInfo* type;         // List<T> for a converted std::vector<T>, List<Object> otherwise
    const TypeInfo* elementType;  // TypeOf<T>, or null for an untyped list
    std::vector<Object> items;
};

struct EnumData {
    const TypeInfo* type;
    int64_t bits;  // the underlying value, widened as EnumMember::value
};

inline bool IsDestroyedEngineObject(const RefObject* obj) {
    auto e = dynamic_cast<const platform::EngineObject*>(obj);
    return e != nullptr && !e->IsAlive();
}
[[noreturn]] void ThrowCast(const Object& from, std::string_view toName);

template <class T>
std::string_view ReadName() {
    if constexpr (IsSharedPtr<T>::value) {
        return TypeOf<typename T::element_type>().Name();
    } else {
        return TypeOf<T>().Name();
    }
}

template <class T>
concept BoxableValue =
    std::is_class_v<T> && std::copy_constructible<T> && !IsSharedPtr<T>::value &&
    !std::is_base_of_v<RefObject, T> && !IsStdVector<T>::value && !IsHandle<T>::value &&
    !std::same_as<T, std::string> && !std::same_as<T, std::string_view> && !std::same_as<T, Object>;

}  // namespace detail

template <class T>
concept RefObjectType = std::is_base_of_v<RefObject, T>;

class Object {
  public:
    enum class Kind : uint8_t {
        Null,
        Bool,
        Int8,
        UInt8,
        Int16,
        UInt16,
        Int32,
        UInt32,
        Int64,
        UInt64,
        Float,
        Double,
        Text,
        List,
        Enum,
        Ref,
        Value
    };

    Object() = default;
    Object(std::nullptr_t) {}
    Object(bool v) : m_v(v) {}
    template <Integer T>
    Object(T v) : m_v(static_cast<detail::CanonicalInt<T>>(v)) {}
    Object(float v) : m_v(v) {}
    Object(double v) : m_v(v) {}
    // A null pointer is the null value.
    Object(const char* v) {
        if (v) m_v = std::string(v);
    }
    Object(std::string v) : m_v(std::move(v)) {}
    Object(std::string_view v) : m_v(std::string(v)) {}
    template <Enumeration E>
    Object(E v) : m_v(detail::EnumData{&TypeOf<E>(), detail::EnumBits(v)}) {}
    // A null pointer is the null value.
    template <RefObjectType T>
    Object(std::shared_ptr<T> v) {
        if (v) m_v = RefPtr(std::move(v));
    }
    // An engine-object handle boxes its object (a destroyed one reads as null).
    template <class T>
    Object(const platform::Handle<T>& handle) : Object(SharedOf(handle.GetEvenIfDestroyed())) {}
    Object(std::vector<Object> items);
    template <class T>
    Object(const std::vector<T>& items) {
        auto list = std::make_shared<detail::ListData>(
            detail::ListData{&TypeOf<std::vector<T>>(), &TypeOf<T>(), std::vector<Object>()});
        list->items.reserve(items.size());
        for (const T& item : items)
            list->items.emplace_back(item);
        m_v = ListPtr(std::move(list));
    }
    // Any other copyable value (Vector3, Color, ...): exact-type reads, == when T has it, text by its
    // ToString()/ToText() or else its simple type name.
    template <detail::BoxableValue T>
    Object(T v) : m_v(BoxPtr(std::make_shared<const detail::ValueBoxOf<T>>(std::move(v)))) {}
    template <class T>
    Object(T*) = delete;  // raw pointers have no owner to keep: pass a shared_ptr
    Object(char) = delete;

    // An enumeration value of a type known only at run time (values widened as in EnumMember).
    static Object FromEnum(const TypeInfo& type, int64_t bits);

    Kind GetKind() const { return static_cast<Kind>(m_v.index()); }
    // Nothing, or an engine object that has been destroyed.
    bool IsNull() const;
    bool IsList() const { return GetKind() == Kind::List; }
    bool IsEnum() const { return GetKind() == Kind::Enum; }
    bool IsText() const { return GetKind() == Kind::Text; }
    bool IsRef() const { return GetKind() == Kind::Ref && !IsNull(); }
    // The type of the held value; null for null.
    const TypeInfo* GetType() const;

    template <class T>
    bool Is() const;
    template <class T>
    bool TryGet(T& out) const;
    // The value as T; throws CastError when it is not one. A reference type (std::shared_ptr<T>) of a null
    // or destroyed value reads as null instead.
    template <class T>
    T As() const;

    // The reference (null unless a live reference); RefAs<T> casts it to any base class or interface.
    std::shared_ptr<RefObject> Ref() const;
    template <class T>
    std::shared_ptr<T> RefAs() const {
        return std::dynamic_pointer_cast<T>(Ref());
    }
    std::shared_ptr<RefObject> GetRefEvenIfDestroyed() const;

    // The items of a list (any list, typed or not), else null.
    const std::vector<Object>* Items() const;
    // The element type of a list converted from std::vector<T>, else null.
    const TypeInfo* ElementType() const;
    // The underlying value of an enumeration value.
    bool TryGetEnumBits(int64_t& bits) const;

    // The default text form: integers in decimal, floats shortest round trip, "True"/"False", the text,
    // enumeration member names, "" for null, a reference's ToString() (engine objects: their name), a list's
    // type name ("List<Int32>"), a boxed value's ToString().
    std::string ToText() const;

    // Value equality for primitives, texts and enumeration values (same kind and type: Object(1) is not
    // Object(1L)); NaN equals NaN; identity for references and lists; boxed values by their ==.
    friend bool operator==(const Object& a, const Object& b);
    size_t Hash() const;

  private:
    using RefPtr = std::shared_ptr<RefObject>;
    using ListPtr = std::shared_ptr<const detail::ListData>;
    using BoxPtr = std::shared_ptr<const detail::ValueBox>;
    // The order matches Kind.
    using Storage =
        std::variant<std::monostate, bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t,
                     uint64_t, float, double, std::string, ListPtr, detail::EnumData, RefPtr, BoxPtr>;

    // The value as T; requires Is<T>().
    template <class T>
    T Unchecked() const;
    static RefPtr SharedOf(RefObject* object) { return object ? object->shared_from_this() : nullptr; }

    Storage m_v;
};

// ---- reads ----

template <class T>
bool Object::Is() const {
    if constexpr (Enumeration<T>) {
        auto e = std::get_if<detail::EnumData>(&m_v);
        return e && e->type == &TypeOf<T>();
    } else if constexpr (detail::IsSharedPtr<T>::value) {
        return RefAs<typename T::element_type>() != nullptr;
    } else if constexpr (std::same_as<T, std::vector<Object>>) {
        return IsList();
    } else if constexpr (detail::IsStdVector<T>::value) {
        return IsList() && ElementType() == &TypeOf<typename T::value_type>();
    } else if constexpr (Integer<T>) {
        return std::holds_alternative<detail::CanonicalInt<T>>(m_v);
    } else if constexpr (std::same_as<T, bool> || std::same_as<T, float> || std::same_as<T, double> ||
                         std::same_as<T, std::string>) {
        return std::holds_alternative<T>(m_v);
    } else if constexpr (std::is_class_v<T>) {
        auto box = std::get_if<BoxPtr>(&m_v);
        return box && &(*box)->Type() == &TypeOf<T>();
    } else {
        return false;
    }
}

template <class T>
T Object::Unchecked() const {
    if constexpr (Enumeration<T>) {
        return detail::EnumFromBits<T>(std::get<detail::EnumData>(m_v).bits);
    } else if constexpr (detail::IsSharedPtr<T>::value) {
        return RefAs<typename T::element_type>();
    } else if constexpr (std::same_as<T, std::vector<Object>>) {
        return *Items();
    } else if constexpr (detail::IsStdVector<T>::value) {
        T result;
        result.reserve(Items()->size());
        for (const Object& item : *Items())
            result.push_back(item.Unchecked<typename T::value_type>());
        return result;
    } else if constexpr (Integer<T>) {
        return static_cast<T>(std::get<detail::CanonicalInt<T>>(m_v));
    } else if constexpr (std::same_as<T, bool> || std::same_as<T, float> || std::same_as<T, double> ||
                         std::same_as<T, std::string>) {
        return std::get<T>(m_v);
    } else {
        return *static_cast<const T*>(std::get<BoxPtr>(m_v)->Data());
    }
}

template <class T>
bool Object::TryGet(T& out) const {
    if constexpr (detail::IsSharedPtr<T>::value) {
        auto p = RefAs<typename T::element_type>();
        if (!p) return false;
        out = std::move(p);
        return true;
    } else {
        if (!Is<T>()) return false;
        out = Unchecked<T>();
        return true;
    }
}

template <class T>
T Object::As() const {
    if constexpr (detail::IsSharedPtr<T>::value) {
        if (IsNull()) return nullptr;
    }
    if (!Is<T>()) detail::ThrowCast(*this, detail::ReadName<T>());
    return Unchecked<T>();
}

}  // namespace kavo

template <>
struct std::hash<kavo::Object> {
    size_t operator()(const kavo::Object& o) const { return o.Hash(); }
};
