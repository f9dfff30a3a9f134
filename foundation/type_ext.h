// The numeric-type table and small reflection accessors over the class table (platform/core/member_table.h).
//
// C++ has no run-time reflection of fields, properties or functions, so a class that wants them reachable by
// name declares them beside its definition, in its .cpp (the registration runs at static initialisation,
// like KAVO_TYPE); components declare theirs in DescribeFields, and these accessors find those too:
//
//   KAVO_TYPE(Hero, void);
//   KAVO_FIELD(Hero, hp);                     // public instance field:  int Hero::hp
//   KAVO_STATIC_FIELD(Hero, count);           // public static field:    static int Hero::count
//   KAVO_STATIC_METHOD(Hero, MakeName);       // static function:        static std::string
//   Hero::MakeName(int) KAVO_REGISTRATION_((kavo::RegisterProperty<Hero>("Level", &Hero::Level,
//   &Hero::SetLevel)));
//
//   int hp = 0;
//   TypeExt::GetFieldValue(TypeOf<Hero>(), "hp", hp, hero.get());
//   TypeExt::StaticCall<std::string>(TypeOf<Hero>(), "MakeName", {{Object(3)}});
//
// Only registered members are found; members of registered base classes are found through the type's
// BaseType() chain (instance members, and static ones when the lookup flattens the hierarchy). Values cross
// as kavo::Object; reads convert with ConvertObject (exact type first, then the numeric conversion).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/str_conv.h"
#include "platform/core/errors.h"
#include "platform/core/member_table.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"

namespace kavo {

// The platform's member filter bits (same values).
enum class BindingFlags : uint32_t {
    Default = 0,
    Instance = 4,
    Static = 8,
    Public = 16,
    NonPublic = 32,
    FlattenHierarchy = 64,
};
KAVO_FLAG_OPERATORS(BindingFlags)

enum class MemberAccess : uint8_t { Public, NonPublic };

// ---- conversion of a boxed value ----

namespace detail {
// The number held by a numeric or bool Object: 0 none, 1 signed (i), 2 unsigned (u), 3 floating (d).
int NumberOf(const Object& value, int64_t& i, uint64_t& u, double& d);
}  // namespace detail

// The value as T: an exact read (a reference reads as any of its bases), else, for numeric and bool T, the
// platform's numeric conversion (integers range-checked with OverflowError, floats rounded half to even).
// Null reads as T's default; anything else raises CastError.
template <class T>
T ConvertObject(const Object& value) {
    if constexpr (std::same_as<T, Object>) {
        return value;
    } else {
        if (value.IsNull()) return T{};
        T out{};
        if (value.TryGet(out)) return out;
        if constexpr (detail::NumericValue<T> || std::same_as<T, bool>) {
            int64_t i = 0;
            uint64_t u = 0;
            double d = 0;
            switch (detail::NumberOf(value, i, u, d)) {
                case 1:
                    if constexpr (std::same_as<T, bool>) {
                        return i != 0;
                    } else if constexpr (std::is_floating_point_v<T>) {
                        return static_cast<T>(i);
                    } else {
                        if (!std::in_range<T>(i)) detail::ThrowNumberOverflow(detail::NumberTypeName<T>());
                        return static_cast<T>(i);
                    }
                case 2:
                    if constexpr (std::same_as<T, bool>) {
                        return u != 0;
                    } else if constexpr (std::is_floating_point_v<T>) {
                        return static_cast<T>(u);
                    } else {
                        if (!std::in_range<T>(u)) detail::ThrowNumberOverflow(detail::NumberTypeName<T>());
                        return static_cast<T>(u);
                    }
                case 3:
                    return detail::ConvertDouble<T>(d);
                default:
                    break;
            }
        }
        const TypeInfo* from = value.GetType();
        detail::ThrowInvalidCast(from ? from->Name() : "null", TypeOf<T>().Name());
    }
}

// ---- the member table, seen with member filters ----

// The members of the class table (platform/core/member_table.h) filtered as the platform's reflection
// filters them: fields are the properties that are plain member variables, properties the others.
class TypeMembers {
  public:
    TypeMembers() = delete;

    static bool Matches(const PropertyInfo& member, BindingFlags flags);
    static bool Matches(const MethodInfo& member, BindingFlags flags);

    // Declared fields matching `flags`, then those inherited from the base classes (public instance
    // fields; public static ones too with FlattenHierarchy), nearest base first.
    static std::vector<const PropertyInfo*> GetFields(const TypeInfo& type, BindingFlags flags);
    // The first of GetFields / the same rule for properties and functions with this name, else null.
    static const PropertyInfo* GetField(const TypeInfo& type, std::string_view name, BindingFlags flags);
    static const PropertyInfo* GetProperty(const TypeInfo& type, std::string_view name, BindingFlags flags);
    static const MethodInfo* GetMethod(const TypeInfo& type, std::string_view name, BindingFlags flags);
};

namespace detail {

template <class T, class Tuple, size_t... I>
auto ConvertArgs([[maybe_unused]] std::span<const Object> args, std::index_sequence<I...>) {
    return Tuple(ConvertObject<std::remove_cvref_t<std::tuple_element_t<I, Tuple>>>(args[I])...);
}

template <class T>
PropertyDesc MemberDesc(std::string name, bool isStatic, bool isField, MemberAccess access) {
    return {std::move(name),
            &TypeOf<T>(),
            isStatic,
            isField,
            access == MemberAccess::Public,
            isStatic ? nullptr : &SelfOf<T>};
}

}  // namespace detail

// Registration into the class table, for use beside the class (see the macros below).
template <class T, class V>
bool RegisterField(std::string name, V T::*member, MemberAccess access = MemberAccess::Public) {
    MemberTable::AddProperty(std::make_unique<ValueProperty<V>>(
        detail::MemberDesc<T>(std::move(name), false, true, access),
        [member](const void* self) -> V { return static_cast<const T*>(self)->*member; },
        [member](void* self, V v) { static_cast<T*>(self)->*member = std::move(v); }));
    return true;
}

template <class T, class V>
bool RegisterStaticField(std::string name, V* variable, MemberAccess access = MemberAccess::Public) {
    MemberTable::AddProperty(std::make_unique<ValueProperty<V>>(
        detail::MemberDesc<T>(std::move(name), true, true, access),
        [variable](const void*) { return *variable; }, [variable](void*, V v) { *variable = std::move(v); }));
    return true;
}

// A property read by a const member function, optionally written by a one-argument member function.
template <class T, class V, class S = std::nullptr_t>
bool RegisterProperty(std::string name, V (T::*getter)() const, S setter = nullptr,
                      MemberAccess access = MemberAccess::Public) {
    using Value = std::remove_cvref_t<V>;
    typename ValueProperty<Value>::Setter set;
    if constexpr (!std::is_null_pointer_v<S>)
        set = [setter](void* self, Value v) { (static_cast<T*>(self)->*setter)(std::move(v)); };
    MemberTable::AddProperty(std::make_unique<ValueProperty<Value>>(
        detail::MemberDesc<T>(std::move(name), false, false, access),
        [getter](const void* self) -> Value { return (static_cast<const T*>(self)->*getter)(); },
        std::move(set)));
    return true;
}

template <class T, class V>
bool RegisterStaticProperty(std::string name, V (*getter)(), MemberAccess access = MemberAccess::Public) {
    using Value = std::remove_cvref_t<V>;
    MemberTable::AddProperty(std::make_unique<ValueProperty<Value>>(
        detail::MemberDesc<T>(std::move(name), true, false, access),
        [getter](const void*) -> Value { return getter(); }, nullptr));
    return true;
}

template <class T, class R, class... A>
bool RegisterStaticMethod(std::string name, R (*fn)(A...), MemberAccess access = MemberAccess::Public) {
    auto invoke = [fn](std::span<const Object> args) -> Object {
        if (args.size() != sizeof...(A)) throw ArgumentError("Parameter count mismatch.");
        using Tuple = std::tuple<std::remove_cvref_t<A>...>;
        auto converted = detail::ConvertArgs<T, Tuple>(args, std::index_sequence_for<A...>{});
        if constexpr (std::is_void_v<R>) {
            std::apply(fn, std::move(converted));
            return Object();
        } else {
            return Object(std::apply(fn, std::move(converted)));
        }
    };
    MemberTable::AddMethod(std::make_unique<MethodInfo>(std::move(name), TypeOf<T>(),
                                                        access == MemberAccess::Public, std::move(invoke)));
    return true;
}

// KAVO_FIELD(Type, member): a public instance field; KAVO_STATIC_FIELD(Type, member): a public static
// field; KAVO_STATIC_METHOD(Type, function): a public static function. Place them at namespace scope in the
// class's .cpp; the Register* functions take a MemberAccess for non-public members.
#define KAVO_FIELD(Type, member) KAVO_REGISTRATION_((::kavo::RegisterField<Type>(#member, &Type::member)))
#define KAVO_STATIC_FIELD(Type, member) \
    KAVO_REGISTRATION_((::kavo::RegisterStaticField<Type>(#member, &Type::member)))
#define KAVO_STATIC_METHOD(Type, function) \
    KAVO_REGISTRATION_((::kavo::RegisterStaticMethod<Type>(#function, &Type::function)))

// ---- the accessors ----

class TypeExt {
  public:
    TypeExt() = delete;

    static constexpr BindingFlags kPublicMembers =
        BindingFlags::Public | BindingFlags::Instance | BindingFlags::Static;

    // From each of the numeric C++ types (long and long long alike) to its code; built once.
    static const std::unordered_map<const TypeInfo*, NumericType>& g_numTypeMap();

    // The table's code; NaN for any other type.
    static NumericType GetNumericType(const TypeInfo& type);
    static bool IsNumericType(const TypeInfo& type);
    // std::optional of a numeric type.
    static bool IsNullableNumericType(const TypeInfo& type);

    // The registered public field (instance or static) of `type`; false with T's default when there is
    // none, else its value converted to T (ConvertObject) and true. `obj` is null for a static field.
    template <class T>
    static bool GetFieldValue(const TypeInfo& type, std::string_view fieldName, T& value,
                              RefObject* obj = nullptr) {
        const PropertyInfo* f = TypeMembers::GetField(type, fieldName, kPublicMembers);
        if (!f) {
            value = T{};
            return false;
        }
        value = ConvertObject<T>(f->GetValue(obj));
        return true;
    }
    // The value converted to `type` as ConvertObject converts (for numeric and bool types), else as it is.
    static Object ConvertTo(const Object& value, const TypeInfo& type);
    // False when there is no such field, else stores the value (converted to the field's type).
    static bool SetFieldValue(const TypeInfo& type, std::string_view name, const Object& value,
                              RefObject* inst = nullptr, BindingFlags bindingArray = kPublicMembers);
    // The property's value; null when there is none.
    static Object GetPropertyValue(const TypeInfo& type, std::string_view name, RefObject* inst = nullptr,
                                   BindingFlags bindingArray = kPublicMembers);
    // Calls the static function (public or not; inherited public ones included); defReturn when there is
    // none, else its result converted to TReturn (null gives TReturn's default).
    template <class TReturn>
    static TReturn StaticCall(const TypeInfo& type, std::string_view methodName,
                              std::span<const Object> param = {}, TReturn defReturn = TReturn{}) {
        const MethodInfo* m =
            TypeMembers::GetMethod(type, methodName,
                                   BindingFlags::Static | BindingFlags::Public | BindingFlags::NonPublic |
                                       BindingFlags::FlattenHierarchy);
        if (!m) return defReturn;
        return ConvertObject<TReturn>(m->Invoke(param));
    }
};

}  // namespace kavo
