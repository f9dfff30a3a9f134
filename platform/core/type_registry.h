// Run-time type information: names, base class and interfaces, flags, a parameterless factory, an instance
// test, and the name tables of enumerations.
//
//   // in panel_mgr.cpp, beside the class definition:
//   KAVO_TYPE(PanelMgr, ManagerBase, IRefPool);
//   KAVO_ENUM(EPanelLayer, Top, Pop, Mid);
//
//   const TypeInfo& t = TypeOf<PanelMgr>();   // t.Name() == "PanelMgr", t.FullName() == "kavo::PanelMgr"
//   obj->GetType();                             // the run-time class of a RefObject
//   EnumName(EPanelLayer::Pop);                 // "Pop"; Format("{0}", EPanelLayer::Pop) prints it too
//
// Every type has a TypeInfo, registered or not: TypeOf<T>() describes any T from its C++ traits (names from
// the demangled type name), and registration adds what C++ cannot tell (the direct base, the interfaces,
// the enumerator names). Registrations run at static-initialisation time of the module that defines the
// type, so a module loaded later with dlopen adds its own types to the same registry. The registry lives in
// one .cpp of the shared library; TypeInfo objects are never freed and their addresses are stable, so
// `&TypeOf<A>() == &TypeOf<B>()` is type identity. Modules are never unloaded (their factories would dangle).
//
// Thread affinity: registration and lookups take the registry's lock and may run on any thread; a TypeInfo
// is complete once its module's static initialisation has run, and is read without a lock after that.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/core/ref_object.h"

namespace kavo {

class TypeInfo;

struct EnumMember {
    std::string name;
    // The underlying value widened to 64 bits (sign-extended for signed enumerations, zero-extended for
    // unsigned ones; a uint64 above INT64_MAX keeps its bit pattern).
    int64_t value = 0;
};

// The name table of one enumeration.
class EnumTable {
  public:
    // In the engine's order: ascending by the unsigned value of the underlying bits.
    const std::vector<EnumMember>& Members() const { return m_members; }
    bool IsFlags() const { return m_flags; }
    bool IsUnsigned() const { return m_unsigned; }
    int UnderlyingBytes() const { return m_bytes; }

    // The first declared member with this value, or null.
    const EnumMember* Find(int64_t value) const;
    const EnumMember* FindName(std::string_view name, bool ignoreCase = false) const;
    bool IsDefined(int64_t value) const { return Find(value) != nullptr; }
    // The member name; for a flags enumeration without an exact member the "A, B" combination; otherwise
    // the decimal value.
    std::string NameOf(int64_t value) const;
    // Accepts a member name, a comma-separated list of names (OR-ed together), or any integer text that
    // fits the underlying type, even one no member has. Surrounding spaces are allowed.
    bool TryParse(std::string_view text, int64_t& value, bool ignoreCase = false) const;
    // Decimal text of a value of this enumeration's underlying type.
    std::string NumberText(int64_t value) const;

  private:
    friend struct TypeRegistryAccess;
    std::vector<EnumMember> m_members;
    std::vector<size_t> m_declared;  // member indexes in declaration order (first wins for duplicates)
    bool m_flags = false;
    bool m_unsigned = false;
    int m_bytes = 4;
};

// The module types register into: the resident library is "kavo" (order 0); a module loaded later gets the
// next order when its name is first seen.
struct TypeModule {
    std::string name;
    int order = 0;
};

class TypeInfo {
  public:
    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

    // "PanelMgr": the name without namespaces, as used in log texts.
    const std::string& Name() const { return m_name; }
    // "kavo::PanelMgr".
    const std::string& FullName() const { return m_fullName; }
    // The registered direct base class, or null.
    const TypeInfo* BaseType() const { return m_base; }
    // The registered interfaces, as declared (not those of the base classes).
    const std::vector<const TypeInfo*>& Interfaces() const { return m_interfaces; }
    // Declared interfaces of this type, its bases and of those interfaces, each once.
    std::vector<const TypeInfo*> AllInterfaces() const;

    // True once the type has been registered with KAVO_TYPE or KAVO_ENUM (only then do the lookups by name
    // find it).
    bool IsRegistered() const { return m_registered; }
    bool IsAbstract() const { return m_abstract; }
    bool IsEnum() const { return m_enum; }
    // A reference type: a polymorphic class, or any class derived from RefObject.
    bool IsClass() const { return m_class; }
    bool IsValueType() const { return !m_class; }
    // bool, the integer types, float and double.
    bool IsPrimitive() const { return m_primitive; }
    // Named as an interface by some registered type.
    bool IsInterface() const { return m_interface; }
    const TypeModule& Module() const { return *m_module; }

    // A new instance from the parameterless constructor; null for abstract types, types without a public
    // default constructor, and types not derived from RefObject.
    bool CanCreate() const { return m_factory != nullptr; }
    std::shared_ptr<RefObject> CreateInstance() const { return m_factory ? m_factory() : nullptr; }

    // Whether obj is of this type or derives from it (null is not an instance). Types only seen at run time
    // through GetType() (never named in C++ by TypeOf) match their exact class only.
    bool IsInstance(const RefObject* obj) const;
    // Whether a value of type `other` can be used as this type: the same type, a registered base of it, or a
    // registered interface of it or of its bases.
    bool IsAssignableFrom(const TypeInfo& other) const;
    // Whether this type derives from `other` through registered bases or interfaces (not the type itself).
    bool IsSubclassOf(const TypeInfo& other) const { return this != &other && other.IsAssignableFrom(*this); }

    // The name table of a registered enumeration, else null.
    const EnumTable* Enum() const { return m_enumTable.get(); }

    std::type_index Index() const { return std::type_index(*m_type); }
    const std::type_info& CppType() const { return *m_type; }

    bool operator==(const TypeInfo& o) const { return this == &o; }

  private:
    friend struct TypeRegistryAccess;
    explicit TypeInfo(const std::type_info& type) : m_type(&type) {}

    const std::type_info* m_type;
    std::string m_name;
    std::string m_fullName;
    const TypeInfo* m_base = nullptr;
    std::vector<const TypeInfo*> m_interfaces;
    bool m_described = false;  // the C++ traits below are known (TypeOf<T> has run)
    bool m_registered = false;
    bool m_abstract = false;
    bool m_enum = false;
    bool m_class = false;
    bool m_primitive = false;
    bool m_interface = false;
    const TypeModule* m_module = nullptr;
    std::shared_ptr<RefObject> (*m_factory)() = nullptr;
    bool (*m_isInstance)(const RefObject*) = nullptr;
    std::unique_ptr<EnumTable> m_enumTable;
};

// Registered types, in registration order.
std::vector<const TypeInfo*> RegisteredTypes();
// Lookup among registered types; null when none. By simple name, the first registered wins.
const TypeInfo* FindType(std::string_view fullName);
const TypeInfo* FindTypeBySimpleName(std::string_view name);
// The TypeInfo of a C++ type seen so far (registered, named by TypeOf, or met through GetType), else null.
const TypeInfo* FindType(const std::type_info& type);

// While alive, registrations go to the named module (set it around the dlopen of a module).
class TypeModuleScope {
  public:
    explicit TypeModuleScope(std::string_view moduleName);
    ~TypeModuleScope();
    TypeModuleScope(const TypeModuleScope&) = delete;
    TypeModuleScope& operator=(const TypeModuleScope&) = delete;

  private:
    const TypeModule* m_previous;
};

namespace detail {

// What C++ tells about a type; the registry turns it into the TypeInfo.
struct TypeTraitsDesc {
    bool isAbstract = false;
    bool isEnum = false;
    bool isClass = false;
    bool isPrimitive = false;
    const TypeInfo* listElement = nullptr;  // std::vector<T>: TypeOf<T>, named "List<T>"
    std::shared_ptr<RefObject> (*factory)() = nullptr;
    bool (*isInstance)(const RefObject*) = nullptr;
};

const TypeInfo& DescribeType(const std::type_info& type, const TypeTraitsDesc& desc);
const TypeInfo& RuntimeType(const std::type_info& type);
void RegisterClass(const TypeInfo& type, const TypeInfo* base, std::vector<const TypeInfo*> interfaces);
void RegisterEnum(const TypeInfo& type, std::string_view names, std::vector<int64_t> values, bool isFlags,
                  bool isUnsigned, int bytes);

// An integer text (spaces and a sign allowed) that fits an underlying type of `bytes` bytes.
bool ParseEnumNumber(std::string_view text, int64_t& bits, bool isUnsigned, int bytes);

template <class T>
struct IsStdVector : std::false_type {};
template <class T, class A>
struct IsStdVector<std::vector<T, A>> : std::true_type {};

template <class E>
int64_t EnumBits(E v) {
    using U = std::underlying_type_t<E>;
    if constexpr (std::is_signed_v<U>) {
        return static_cast<int64_t>(static_cast<U>(v));
    } else {
        return static_cast<int64_t>(static_cast<uint64_t>(static_cast<U>(v)));
    }
}

template <class E>
E EnumFromBits(int64_t bits) {
    using U = std::underlying_type_t<E>;
    // Narrowing to the underlying width keeps the low bits, which is the value for every bits that
    // EnumBits produced.
    if constexpr (std::is_signed_v<U>) {
        return static_cast<E>(
            static_cast<U>(static_cast<std::make_unsigned_t<U>>(static_cast<uint64_t>(bits))));
    } else {
        return static_cast<E>(static_cast<U>(static_cast<uint64_t>(bits)));
    }
}

template <class T>
TypeTraitsDesc TraitsOf();

}  // namespace detail

// The TypeInfo of T (cv-qualifiers and references ignored).
template <class T>
const TypeInfo& TypeOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (!std::is_same_v<U, T>) {
        return TypeOf<U>();
    } else {
        static const TypeInfo& info = detail::DescribeType(typeid(U), detail::TraitsOf<U>());
        return info;
    }
}

namespace detail {

template <class T>
TypeTraitsDesc TraitsOf() {
    TypeTraitsDesc d;
    d.isEnum = std::is_enum_v<T>;
    d.isPrimitive = std::is_arithmetic_v<T> && !std::is_same_v<T, char>;
    if constexpr (std::is_class_v<T>) {
        d.isAbstract = std::is_abstract_v<T>;
        d.isClass = std::is_polymorphic_v<T> || std::is_base_of_v<RefObject, T>;
        d.isInstance = [](const RefObject* obj) {
            return obj != nullptr && dynamic_cast<const T*>(obj) != nullptr;
        };
        if constexpr (std::is_base_of_v<RefObject, T> && !std::is_abstract_v<T> &&
                      std::is_default_constructible_v<T>) {
            d.factory = []() -> std::shared_ptr<RefObject> { return std::make_shared<T>(); };
        }
        if constexpr (IsStdVector<T>::value) d.listElement = &TypeOf<typename T::value_type>();
    }
    return d;
}

}  // namespace detail

// Registers T with its direct base (void for none) and the interfaces it implements. Use KAVO_TYPE.
template <class T, class Base = void, class... Interfaces>
bool RegisterType() {
    static_assert(std::is_void_v<Base> || std::is_base_of_v<Base, T>, "Base must be a base class of T");
    static_assert((std::is_base_of_v<Interfaces, T> && ...), "T must derive from every interface");
    const TypeInfo* base = nullptr;
    if constexpr (!std::is_void_v<Base>) base = &TypeOf<Base>();
    detail::RegisterClass(TypeOf<T>(), base, {&TypeOf<Interfaces>()...});
    return true;
}

// Registers the names of an enumeration: `names` is the comma-separated list matching `values`.
template <class E>
bool RegisterEnum(std::string_view names, const std::vector<E>& values, bool isFlags) {
    static_assert(std::is_enum_v<E>);
    using U = std::underlying_type_t<E>;
    std::vector<int64_t> bits;
    bits.reserve(values.size());
    for (E v : values)
        bits.push_back(detail::EnumBits(v));
    detail::RegisterEnum(TypeOf<E>(), names, std::move(bits), isFlags, std::is_unsigned_v<U>,
                         static_cast<int>(sizeof(U)));
    return true;
}

#define KAVO_CONCAT_INNER_(a, b) a##b
#define KAVO_CONCAT_(a, b) KAVO_CONCAT_INNER_(a, b)
#define KAVO_REGISTRATION_(expr) \
    [[maybe_unused]] static const bool KAVO_CONCAT_(kavoRegistration_, __COUNTER__) = (expr)

// KAVO_TYPE(Class), KAVO_TYPE(Class, Base), KAVO_TYPE(Class, Base, Interface...); use void as Base for a
// class with interfaces but no registered base. Place it at namespace scope in the class's .cpp.
#define KAVO_TYPE(...) KAVO_REGISTRATION_((::kavo::RegisterType<__VA_ARGS__>()))

// KAVO_ENUM(EPanelLayer, Top, Pop, Mid): every member, in declaration order. KAVO_FLAGS for flag sets
// (combined values print as "A, B").
#define KAVO_ENUM(Enum, ...)                        \
    KAVO_REGISTRATION_((::kavo::RegisterEnum<Enum>( \
        #__VA_ARGS__,                               \
        [] {                                        \
            using enum Enum;                        \
            return std::vector<Enum>{__VA_ARGS__};  \
        }(),                                        \
        false)))
#define KAVO_FLAGS(Enum, ...)                       \
    KAVO_REGISTRATION_((::kavo::RegisterEnum<Enum>( \
        #__VA_ARGS__,                               \
        [] {                                        \
            using enum Enum;                        \
            return std::vector<Enum>{__VA_ARGS__};  \
        }(),                                        \
        true)))

// ---- enumerations ----

template <class E>
concept Enumeration = std::is_enum_v<E>;

// The member name ("Pop"), the flag combination ("Top, Pop") or the decimal value when no member matches
// or the enumeration has no registered names. Format("{0}", value) prints the same (see FormatArg).
template <Enumeration E>
std::string EnumName(E value) {
    const TypeInfo& t = TypeOf<E>();
    if (const EnumTable* table = t.Enum()) return table->NameOf(detail::EnumBits(value));
    using U = std::underlying_type_t<E>;
    return std::to_string(static_cast<std::conditional_t<std::is_signed_v<U>, int64_t, uint64_t>>(value));
}

// Parses a member name, "A, B" for flags, or an integer text fitting the underlying type. False (out
// unchanged) for empty text, an unknown name, or an enumeration without registered names given a name.
template <Enumeration E>
bool TryParseEnum(std::string_view text, E& out, bool ignoreCase = false) {
    using U = std::underlying_type_t<E>;
    int64_t bits = 0;
    bool ok = false;
    if (const EnumTable* table = TypeOf<E>().Enum()) {
        ok = table->TryParse(text, bits, ignoreCase);
    } else {
        ok = detail::ParseEnumNumber(text, bits, std::is_unsigned_v<U>, static_cast<int>(sizeof(U)));
    }
    if (!ok) return false;
    out = detail::EnumFromBits<E>(bits);
    return true;
}

// The members' values, in the engine's order (ascending unsigned value); empty when unregistered.
template <Enumeration E>
std::vector<E> EnumValues() {
    std::vector<E> out;
    if (const EnumTable* table = TypeOf<E>().Enum())
        for (const EnumMember& m : table->Members())
            out.push_back(detail::EnumFromBits<E>(m.value));
    return out;
}

template <Enumeration E>
std::vector<std::string> EnumNames() {
    std::vector<std::string> out;
    if (const EnumTable* table = TypeOf<E>().Enum())
        for (const EnumMember& m : table->Members())
            out.push_back(m.name);
    return out;
}

template <Enumeration E>
bool IsEnumDefined(E value) {
    const EnumTable* table = TypeOf<E>().Enum();
    return table != nullptr && table->IsDefined(detail::EnumBits(value));
}

// `(value & flag) == flag` on the underlying bits.
template <Enumeration E>
constexpr bool HasFlag(E value, E flag) {
    using U = std::underlying_type_t<E>;
    return (static_cast<U>(value) & static_cast<U>(flag)) == static_cast<U>(flag);
}

// Gives a flags enumeration the |, &, ^ and ~ operators (and their assignments). Use beside its definition,
// in the enumeration's namespace.
#define KAVO_FLAG_OPERATORS(E)                                             \
    constexpr E operator|(E a, E b) {                                      \
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) |  \
                              static_cast<std::underlying_type_t<E>>(b));  \
    }                                                                      \
    constexpr E operator&(E a, E b) {                                      \
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) &  \
                              static_cast<std::underlying_type_t<E>>(b));  \
    }                                                                      \
    constexpr E operator^(E a, E b) {                                      \
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) ^  \
                              static_cast<std::underlying_type_t<E>>(b));  \
    }                                                                      \
    constexpr E operator~(E a) {                                           \
        return static_cast<E>(~static_cast<std::underlying_type_t<E>>(a)); \
    }                                                                      \
    constexpr E& operator|=(E& a, E b) {                                   \
        return a = a | b;                                                  \
    }                                                                      \
    constexpr E& operator&=(E& a, E b) {                                   \
        return a = a & b;                                                  \
    }                                                                      \
    constexpr E& operator^=(E& a, E b) {                                   \
        return a = a ^ b;                                                  \
    }

}  // namespace kavo
