#include "foundation/type_ext.h"

#include <mutex>

namespace kavo {

bool MemberInfo::Matches(BindingFlags flags) const {
    const bool kindOk = HasFlag(flags, isStatic ? BindingFlags::Static : BindingFlags::Instance);
    const bool accessOk = HasFlag(flags, isPublic ? BindingFlags::Public : BindingFlags::NonPublic);
    return kindOk && accessOk;
}

namespace detail {

int NumberOf(const Object& value, int64_t& i, uint64_t& u, double& d) {
    using K = Object::Kind;
    switch (value.GetKind()) {
        case K::Bool:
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
            return 0;
    }
}

}  // namespace detail

namespace {

struct Table {
    std::vector<const FieldInfo*> fields;
    std::vector<const PropertyInfo*> properties;
    std::vector<const MethodInfo*> methods;
};

// Registrations come from static initialisers of the library and of modules loaded later; entries live in
// deques so that the pointers handed out stay valid.
struct Registry {
    static Registry& Get() {
        static auto* registry = new Registry();  // leaky: read during static destruction
        return *registry;
    }
    std::mutex mutex;
    std::deque<FieldInfo> fields;
    std::deque<PropertyInfo> properties;
    std::deque<MethodInfo> methods;
    std::unordered_map<const TypeInfo*, Table> byType;
};

// Members of a base class that a derived type sees: instance members that are public, and public static
// members when the lookup flattens the hierarchy.
bool Inherited(const MemberInfo& m, BindingFlags flags) {
    if (!m.isPublic) return false;
    return !m.isStatic || HasFlag(flags, BindingFlags::FlattenHierarchy);
}

template <class M>
std::vector<const M*> Collect(const TypeInfo& type, BindingFlags flags, std::vector<const M*> Table::*list) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    std::vector<const M*> out;
    for (const TypeInfo* t = &type; t; t = t->BaseType()) {
        auto it = r.byType.find(t);
        if (it == r.byType.end()) continue;
        for (const M* m : it->second.*list) {
            if (!m->Matches(flags)) continue;
            if (t != &type && !Inherited(*m, flags)) continue;
            out.push_back(m);
        }
    }
    return out;
}

template <class M>
const M* FindNamed(const TypeInfo& type, std::string_view name, BindingFlags flags,
                   std::vector<const M*> Table::*list) {
    for (const M* m : Collect(type, flags, list))
        if (m->name == name) return m;
    return nullptr;
}

}  // namespace

const FieldInfo& TypeMembers::AddField(FieldInfo field) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    const FieldInfo& f = r.fields.emplace_back(std::move(field));
    r.byType[f.declaringType].fields.push_back(&f);
    return f;
}

const PropertyInfo& TypeMembers::AddProperty(PropertyInfo property) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    const PropertyInfo& p = r.properties.emplace_back(std::move(property));
    r.byType[p.declaringType].properties.push_back(&p);
    return p;
}

const MethodInfo& TypeMembers::AddMethod(MethodInfo method) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    const MethodInfo& m = r.methods.emplace_back(std::move(method));
    r.byType[m.declaringType].methods.push_back(&m);
    return m;
}

std::vector<const FieldInfo*> TypeMembers::DeclaredFields(const TypeInfo& type) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(&type);
    return it == r.byType.end() ? std::vector<const FieldInfo*>{} : it->second.fields;
}

std::vector<const FieldInfo*> TypeMembers::GetFields(const TypeInfo& type, BindingFlags flags) {
    return Collect(type, flags, &Table::fields);
}

const FieldInfo* TypeMembers::GetField(const TypeInfo& type, std::string_view name, BindingFlags flags) {
    return FindNamed(type, name, flags, &Table::fields);
}

const PropertyInfo* TypeMembers::GetProperty(const TypeInfo& type, std::string_view name,
                                             BindingFlags flags) {
    return FindNamed(type, name, flags, &Table::properties);
}

const MethodInfo* TypeMembers::GetMethod(const TypeInfo& type, std::string_view name, BindingFlags flags) {
    return FindNamed(type, name, flags, &Table::methods);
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

bool TypeExt::SetFieldValue(const TypeInfo& type, std::string_view name, const Object& value, RefObject* inst,
                            BindingFlags bindingArray) {
    const FieldInfo* f = TypeMembers::GetField(type, name, bindingArray);
    if (!f) return false;
    f->SetValue(inst, value);
    return true;
}

Object TypeExt::GetPropertyValue(const TypeInfo& type, std::string_view name, RefObject* inst,
                                 BindingFlags bindingArray) {
    const PropertyInfo* p = TypeMembers::GetProperty(type, name, bindingArray);
    return p ? p->GetValue(inst) : Object();
}

}  // namespace kavo
