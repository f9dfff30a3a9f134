/*
 * Finds registered members by name and flags, and converts boxed values to the type a member
 * needs. Lookups gather matching members from the type up through its bases, and the first one
 * with the right name wins. SetFieldValue joins both halves: it finds the field, converts the
 * value to the field's type, then stores it. The numeric type tables behind the conversion are
 * keyed by TypeInfo address and built on first use.
 */
#include "foundation/type_ext.h"

namespace kavo {

namespace detail {

// The result says which one of the three outputs was written; the other two are left untouched, so
// callers should initialise them. Unsigned values have their own output because a uint64_t above
// the int64_t maximum would not fit in i.
int NumberOf(const Object& value, int64_t& i, uint64_t& u, double& d) {
    using K = Object::Kind;
    switch (value.GetKind()) {
        case K::Bool:
            // Bool travels as a signed 0 or 1, so true converts to 1 for an integer or floating
            // target.
            i = value.As<bool>() ? 1 : 0;
            return 1;
        case K::Int8:
            i = value.As<int8_t>();
            return 1;
        case K::Int16:
            i = value.As<int16_t>();
            return 1;
        case K::Int32:
            i = value.As<int32_t>();
            return 1;
        case K::Int64:
            i = value.As<int64_t>();
            return 1;
        case K::UInt8:
            u = value.As<uint8_t>();
            return 2;
        case K::UInt16:
            u = value.As<uint16_t>();
            return 2;
        case K::UInt32:
            u = value.As<uint32_t>();
            return 2;
        case K::UInt64:
            u = value.As<uint64_t>();
            return 2;
        case K::Float:
            d = value.As<float>();
            return 3;
        case K::Double:
            d = value.As<double>();
            return 3;
        default:
            // On 0 ConvertObject falls through its switch and raises the cast error.
            return 0;
    }
}

}  // namespace detail

namespace {

// A member needs both its kind bit and its access bit. Public alone (16) matches nothing, while
// Public with Instance (20) matches public instance members but no static ones.
bool MatchesFlags(bool isStatic, bool isPublic, BindingFlags flags) {
    const bool kindOk = HasFlag(flags, isStatic ? BindingFlags::Static : BindingFlags::Instance);
    const bool accessOk = HasFlag(flags, isPublic ? BindingFlags::Public : BindingFlags::NonPublic);
    return kindOk && accessOk;
}

// Members of a base class that a derived type sees: instance members that are public, and public static
// members when the lookup flattens the hierarchy.
template <class M>
bool Inherited(const M& m, BindingFlags flags) {
    if (!m.IsPublic()) return false;
    // Collect calls this after Matches, so a static member has already needed the Static bit;
    // FlattenHierarchy comes on top of it and does not replace it.
    return !m.IsStatic() || HasFlag(flags, BindingFlags::FlattenHierarchy);
}

// Walks from the type to its root base, so the result is ordered nearest class first. Members with
// the same name in a base and a derived class are both kept; hiding is left to FindNamed.
template <class M, class Declared, class Keep>
std::vector<const M*> Collect(const TypeInfo& type, BindingFlags flags, Declared declared, Keep keep) {
    std::vector<const M*> out;
    for (const TypeInfo* t = &type; t; t = t->BaseType()) {
        for (const M* m : declared(*t)) {
            if (!keep(*m) || !TypeMembers::Matches(*m, flags)) continue;
            // The type's own members skip this test. A base's non-public members are therefore
            // dropped even when NonPublic is set, and show up only when that base is itself the
            // type asked about.
            if (t != &type && !Inherited(*m, flags)) continue;
            out.push_back(m);
        }
    }
    return out;
}

// Fields and properties share one table and are told apart by IsField, so a field and a property
// of the same name do not hide each other.
std::vector<const PropertyInfo*> CollectProperties(const TypeInfo& type, BindingFlags flags, bool fields) {
    return Collect<PropertyInfo>(type, flags, &MemberTable::DeclaredProperties,
                                 [fields](const PropertyInfo& p) { return p.IsField() == fields; });
}

template <class M>
const M* FindNamed(const std::vector<const M*>& list, std::string_view name) {
    // Taking the first match makes a derived member hide a base member of the same name, which
    // relies on the order Collect produces.
    for (const M* m : list)
        if (m->Name() == name) return m;
    return nullptr;
}

}  // namespace

bool TypeMembers::Matches(const PropertyInfo& member, BindingFlags flags) {
    return MatchesFlags(member.IsStatic(), member.IsPublic(), flags);
}

bool TypeMembers::Matches(const MethodInfo& member, BindingFlags flags) {
    return MatchesFlags(member.IsStatic(), member.IsPublic(), flags);
}

std::vector<const PropertyInfo*> TypeMembers::GetFields(const TypeInfo& type, BindingFlags flags) {
    return CollectProperties(type, flags, true);
}

const PropertyInfo* TypeMembers::GetField(const TypeInfo& type, std::string_view name, BindingFlags flags) {
    return FindNamed(CollectProperties(type, flags, true), name);
}

const PropertyInfo* TypeMembers::GetProperty(const TypeInfo& type, std::string_view name,
                                             BindingFlags flags) {
    return FindNamed(CollectProperties(type, flags, false), name);
}

// Functions are picked by name alone. If several share a name, the first in the nearest class is
// returned whatever its parameters, and an argument count that does not fit is reported only when
// it is invoked.
const MethodInfo* TypeMembers::GetMethod(const TypeInfo& type, std::string_view name, BindingFlags flags) {
    return FindNamed(Collect<MethodInfo>(type, flags, &MemberTable::DeclaredMethods,
                                         [](const MethodInfo&) { return true; }),
                     name);
}

// ---- TypeExt ----

namespace {

template <class T>
void AddNumeric(std::unordered_map<const TypeInfo*, NumericType>& map, NumericType code) {
    map[&TypeOf<T>()] = code;
}

template <class T>
void AddNullable(std::unordered_map<const TypeInfo*, NumericType>& map, NumericType code) {
    map[&TypeOf<std::optional<T>>()] = code;
}

// Both tables come from this one list so that they cover the same types: with nullable set, the
// key for float is std::optional<float> instead, with the same code.
std::unordered_map<const TypeInfo*, NumericType> NumericTable(bool nullable) {
    std::unordered_map<const TypeInfo*, NumericType> map;
    auto add = [&]<class T>(NumericType code) {
        if (nullable) {
            AddNullable<T>(map, code);
        } else {
            AddNumeric<T>(map, code);
        }
    };
    add.operator()<uint8_t>(NumericType::Byte);
    add.operator()<int8_t>(NumericType::SByte);
    add.operator()<int16_t>(NumericType::Int16);
    add.operator()<int32_t>(NumericType::Int32);
    // long and long long are distinct types even when equally wide, and int64_t names only one of
    // them. Listing just int64_t would leave the other unrecognised; the unsigned pair below is
    // listed for the same reason.
    add.operator()<long>(NumericType::Int64);
    add.operator()<long long>(NumericType::Int64);
    add.operator()<uint16_t>(NumericType::UInt16);
    add.operator()<uint32_t>(NumericType::UInt32);
    add.operator()<unsigned long>(NumericType::UInt64);
    add.operator()<unsigned long long>(NumericType::UInt64);
    add.operator()<float>(NumericType::Float);
    add.operator()<double>(NumericType::Double);
    return map;
}

}  // namespace

const std::unordered_map<const TypeInfo*, NumericType>& TypeExt::g_numTypeMap() {
    // Allocated once and never freed, so the table can still be read while other static objects
    // are being destroyed at exit.
    static const auto* map = new std::unordered_map<const TypeInfo*, NumericType>(NumericTable(false));
    return *map;
}

NumericType TypeExt::GetNumericType(const TypeInfo& type) {
    const auto& map = g_numTypeMap();
    auto it = map.find(&type);
    return it == map.end() ? NumericType::NaN : it->second;
}

bool TypeExt::IsNumericType(const TypeInfo& type) {
    return g_numTypeMap().contains(&type);
}

bool TypeExt::IsNullableNumericType(const TypeInfo& type) {
    static const auto* map = new std::unordered_map<const TypeInfo*, NumericType>(NumericTable(true));
    return map->contains(&type);
}

Object TypeExt::ConvertTo(const Object& value, const TypeInfo& type) {
    // Bool is not in the numeric table, so it needs its own test before the switch.
    if (&type == &TypeOf<bool>()) return Object(ConvertObject<bool>(value));
    // The result is boxed as exactly the target type. For a uint8_t target, an int 200 comes back
    // as a uint8_t, 300 raises the overflow error, and a null value becomes 0.
    switch (GetNumericType(type)) {
        case NumericType::Byte:
            return Object(ConvertObject<uint8_t>(value));
        case NumericType::SByte:
            return Object(ConvertObject<int8_t>(value));
        case NumericType::Int16:
            return Object(ConvertObject<int16_t>(value));
        case NumericType::Int32:
            return Object(ConvertObject<int32_t>(value));
        case NumericType::Int64:
            return Object(ConvertObject<int64_t>(value));
        case NumericType::UInt16:
            return Object(ConvertObject<uint16_t>(value));
        case NumericType::UInt32:
            return Object(ConvertObject<uint32_t>(value));
        case NumericType::UInt64:
            return Object(ConvertObject<uint64_t>(value));
        case NumericType::Float:
            return Object(ConvertObject<float>(value));
        case NumericType::Double:
            return Object(ConvertObject<double>(value));
        default:
            // For other targets even null passes through unchanged.
            return value;
    }
}

bool TypeExt::SetFieldValue(const TypeInfo& type, std::string_view name, const Object& value, RefObject* inst,
                            BindingFlags bindingArray) {
    const PropertyInfo* f = TypeMembers::GetField(type, name, bindingArray);
    if (!f) return false;
    // Conversion runs before SetValue, so a value that is out of range or cannot be cast raises
    // its error with the field still unchanged.
    f->SetValue(inst, ConvertTo(value, f->ValueType()));
    return true;
}

Object TypeExt::GetPropertyValue(const TypeInfo& type, std::string_view name, RefObject* inst,
                                 BindingFlags bindingArray) {
    const PropertyInfo* p = TypeMembers::GetProperty(type, name, bindingArray);
    // A missing property and one whose value is null look the same to the caller.
    return p ? p->GetValue(inst) : Object();
}

}  // namespace kavo
