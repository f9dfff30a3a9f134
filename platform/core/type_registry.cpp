/*
 * Keeps one process-wide table of type descriptions, keyed by C++ type, and answers questions
 * about names, inheritance and enumeration values from it. A type gets its entry when it is first
 * described or met at run time; registration then adds base, interfaces or enumerator names and
 * puts the type in the name indexes. The free functions here take the registry's mutex before
 * touching the shared tables, whereas the methods of a type or enum table read their own data
 * without it, so that data must be complete before other threads use it.
 */
#include "platform/core/type_registry.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/numbers.h"

namespace kavo {

// The header names this struct as a friend, so it is the way this code writes the private fields
// of TypeInfo and EnumTable. It does no locking itself; its callers hold the registry's mutex.
struct TypeRegistryAccess {
    static TypeInfo* New(const std::type_info& type) { return new TypeInfo(type); }
    // Casting const away is legal because New creates the objects as non-const.
    static TypeInfo& Mutable(const TypeInfo& t) { return const_cast<TypeInfo&>(t); }
    static EnumTable& Table(TypeInfo& t) {
        // Creation is delayed until an enumeration is registered, so Enum() stays null for other
        // types. A repeated registration refills the same table and keeps its address.
        if (!t.m_enumTable) t.m_enumTable = std::make_unique<EnumTable>();
        return *t.m_enumTable;
    }
    static void SetNames(TypeInfo& t, std::string simple, std::string full) {
        t.m_name = std::move(simple);
        t.m_fullName = std::move(full);
    }
    static void Describe(TypeInfo& t, const detail::TypeTraitsDesc& d) {
        t.m_abstract = d.isAbstract;
        t.m_enum = d.isEnum;
        t.m_class = d.isClass;
        t.m_primitive = d.isPrimitive;
        t.m_factory = d.factory;
        t.m_isInstance = d.isInstance;
        t.m_described = true;
    }
    static bool Described(const TypeInfo& t) { return t.m_described; }
    static void SetClass(TypeInfo& t, bool isClass) { t.m_class = isClass; }
    static void SetModule(TypeInfo& t, const TypeModule* m) { t.m_module = m; }
    static void SetRegistration(TypeInfo& t, const TypeInfo* base, std::vector<const TypeInfo*> interfaces) {
        // A null base leaves an earlier base in place, while the interface list is replaced as a
        // whole.
        if (base) t.m_base = base;
        t.m_interfaces = std::move(interfaces);
        for (const TypeInfo* i : t.m_interfaces)
            Mutable(*i).m_interface = true;
    }
    // Returns true on the first call for a type and false afterwards, which lets AddRegistered
    // skip repeats.
    static bool MarkRegistered(TypeInfo& t) {
        bool was = t.m_registered;
        t.m_registered = true;
        return !was;
    }
    static void SetEnumShape(EnumTable& e, bool flags, bool isUnsigned, int bytes) {
        e.m_flags = flags;
        e.m_unsigned = isUnsigned;
        e.m_bytes = bytes;
    }
    static void SetMembers(EnumTable& e, std::vector<EnumMember> declared) {
        e.m_members = declared;
        std::stable_sort(e.m_members.begin(), e.m_members.end(),
                         [](const EnumMember& a, const EnumMember& b) {
                             // The unsigned comparison puts negative values last: -1 becomes all
                             // ones and sorts after 5. The stable sort keeps members of equal
                             // value in declared order.
                             return static_cast<uint64_t>(a.value) < static_cast<uint64_t>(b.value);
                         });
        // Find() answers the first declared member of a value: remember the declared order by index into
        // the sorted list.
        e.m_declared.clear();
        // With B=2, A=1, C=2 declared, the sorted list is A, B, C and m_declared becomes 1, 0, 2.
        // Marking used positions keeps a repeated name from taking the same position twice.
        std::vector<bool> used(e.m_members.size(), false);
        for (const EnumMember& d : declared) {
            for (size_t i = 0; i < e.m_members.size(); ++i) {
                if (!used[i] && e.m_members[i].name == d.name) {
                    used[i] = true;
                    e.m_declared.push_back(i);
                    break;
                }
            }
        }
    }
};

namespace {

// "a::b::C<x::Y>" -> "C<x::Y>": the part after the last "::" outside template arguments.
std::string SimpleNameOf(std::string_view full) {
    // For "a::b::C<x::Y>" start moves to 3 and then to 6; the "::" inside the angle brackets is
    // met at depth 1 and ignored, which leaves "C<x::Y>".
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        char c = full[i];
        if (c == '<' || c == '(') ++depth;
        if (c == '>' || c == ')') --depth;
        if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') start = i + 2;
    }
    return std::string(full.substr(start));
}

// One row per distinct C++ type. long and long long are different types even at equal width, so
// both have a row and share their names.
struct BuiltinName {
    const std::type_info* type;
    const char* simple;
    const char* full;
};

// The framework's names for the primitive types and text, as its log texts print them.
const BuiltinName kBuiltins[] = {
    {&typeid(bool), "Boolean", "bool"},
    {&typeid(char), "Char", "char"},
    {&typeid(signed char), "SByte", "int8_t"},
    {&typeid(unsigned char), "Byte", "uint8_t"},
    {&typeid(short), "Int16", "int16_t"},
    {&typeid(unsigned short), "UInt16", "uint16_t"},
    {&typeid(int), "Int32", "int32_t"},
    {&typeid(unsigned int), "UInt32", "uint32_t"},
    {&typeid(long), "Int64", "int64_t"},
    {&typeid(unsigned long), "UInt64", "uint64_t"},
    {&typeid(long long), "Int64", "int64_t"},
    {&typeid(unsigned long long), "UInt64", "uint64_t"},
    {&typeid(float), "Single", "float"},
    {&typeid(double), "Double", "double"},
    {&typeid(std::string), "String", "std::string"},
};

// Holds all shared state. byType owns the TypeInfo objects; the list and the two name indexes
// merely point at them, so an entry must not be erased from byType.
class Registry {
  public:
    // Creating the registry on first use lets static initialisers in other source files register
    // types before this file's own statics have run.
    static Registry& Get() {
        static auto* registry = new Registry();  // leaky: types are looked up during static destruction
        return *registry;
    }

    std::recursive_mutex mutex;
    std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> byType;
    std::vector<const TypeInfo*> registered;
    std::unordered_map<std::string, const TypeInfo*> byFullName;
    std::unordered_map<std::string, const TypeInfo*> bySimpleName;
    // A deque keeps existing elements in place when push_back adds one. TypeInfo objects, current
    // and TypeModuleScope hold pointers to elements, which a growing vector would leave dangling.
    std::deque<TypeModule> modules;
    const TypeModule* current = nullptr;

    // The entry of a C++ type, created with its names on first sight. Call with the mutex held.
    TypeInfo& Entry(const std::type_info& type) {
        auto it = byType.find(std::type_index(type));
        if (it != byType.end()) return *it->second;
        std::unique_ptr<TypeInfo> info(TypeRegistryAccess::New(type));
        std::string full;
        std::string simple;
        for (const BuiltinName& b : kBuiltins) {
            if (*b.type == type) {
                simple = b.simple;
                full = b.full;
            }
        }
        if (full.empty()) {
            full = Demangle(type.name());
            simple = SimpleNameOf(full);
        }
        TypeRegistryAccess::SetNames(*info, std::move(simple), std::move(full));
        // A type that is seen but not registered belongs to the first module; AddRegistered later
        // replaces this with the current one.
        TypeRegistryAccess::SetModule(*info, &modules.front());
        TypeInfo& ref = *info;
        byType.emplace(std::type_index(type), std::move(info));
        return ref;
    }

    const TypeModule* ModuleNamed(std::string_view name) {
        for (const TypeModule& m : modules)
            if (m.name == name) return &m;
        // The size is read before the element is added, so the first module after "kavo" gets
        // order 1. A name seen before returns its existing module and order.
        modules.push_back(TypeModule{std::string(name), static_cast<int>(modules.size())});
        return &modules.back();
    }

    // Names must be final by now, because they become index keys. A repeated registration updates
    // the module but adds nothing to the list or the indexes. emplace keeps an existing key, so of
    // a::X and b::X the first registered is the one found as "X".
    void AddRegistered(TypeInfo& t) {
        TypeRegistryAccess::SetModule(t, current);
        if (!TypeRegistryAccess::MarkRegistered(t)) return;
        registered.push_back(&t);
        byFullName.emplace(t.FullName(), &t);
        bySimpleName.emplace(t.Name(), &t);
    }

  private:
    Registry() {
        // Entry relies on modules.front(), so this module has to exist before any type is looked
        // up.
        modules.push_back(TypeModule{"kavo", 0});
        current = &modules.front();
    }
};

bool EqualsText(std::string_view a, std::string_view b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    if (!ignoreCase) return a == b;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only and ignores the locale; other bytes must match exactly. Folding
        // never changes the length, so the size check above holds for both modes.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Returns a view into the caller's text, so it must not outlive that text. Text of nothing but
// spaces gives an empty view.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace

// ---- TypeInfo ----

std::vector<const TypeInfo*> TypeInfo::AllInterfaces() const {
    std::vector<const TypeInfo*> out;
    std::vector<const TypeInfo*> pending;
    // Starts with the interfaces declared by this type and its registered bases, then works
    // through a stack, so the result is not in declaration order.
    for (const TypeInfo* t = this; t; t = t->m_base)
        pending.insert(pending.end(), t->m_interfaces.begin(), t->m_interfaces.end());
    while (!pending.empty()) {
        const TypeInfo* i = pending.back();
        pending.pop_back();
        // An interface reached along several paths is listed once, and skipping it here also keeps
        // its own links from being followed again.
        if (std::find(out.begin(), out.end(), i) != out.end()) continue;
        out.push_back(i);
        for (const TypeInfo* t = i; t; t = t->m_base) {
            // A registered base of an interface counts as an interface too, so it is queued along
            // with the interfaces declared on it.
            if (t != i && std::find(out.begin(), out.end(), t) == out.end()) pending.push_back(t);
            pending.insert(pending.end(), t->m_interfaces.begin(), t->m_interfaces.end());
        }
    }
    return out;
}

bool TypeInfo::IsInstance(const RefObject* obj) const {
    if (obj == nullptr) return false;
    // The stored test is a dynamic_cast set by TypeOf for class types, so it accepts derived
    // objects. Without it, the object's dynamic type must match exactly.
    if (m_isInstance) return m_isInstance(obj);
    return typeid(*obj) == *m_type;
}

// Follows registered links alone, so a C++ base that was not named at registration is not found.
// With KAVO_TYPE(PanelMgr, ManagerBase, IRefPool), asking IRefPool about PanelMgr fails on the
// type itself, then recurses into IRefPool and succeeds. The recursion also covers the bases of an
// interface.
bool TypeInfo::IsAssignableFrom(const TypeInfo& other) const {
    for (const TypeInfo* t = &other; t; t = t->m_base) {
        if (t == this) return true;
        for (const TypeInfo* i : t->m_interfaces)
            if (IsAssignableFrom(*i)) return true;
    }
    return false;
}

// ---- lookups ----

std::vector<const TypeInfo*> RegisteredTypes() {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    // Returns a copy made under the lock, so the caller can iterate while other threads register
    // types.
    return r.registered;
}

const TypeInfo* FindType(std::string_view fullName) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    auto it = r.byFullName.find(std::string(fullName));
    return it == r.byFullName.end() ? nullptr : it->second;
}

const TypeInfo* FindTypeBySimpleName(std::string_view name) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    auto it = r.bySimpleName.find(std::string(name));
    return it == r.bySimpleName.end() ? nullptr : it->second;
}

// Searches byType, so it also finds unregistered types, but unlike DescribeType and RuntimeType it
// never creates an entry.
const TypeInfo* FindType(const std::type_info& type) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(std::type_index(type));
    return it == r.byType.end() ? nullptr : it->second.get();
}

TypeModuleScope::TypeModuleScope(std::string_view moduleName) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    // Saving the previous module lets scopes nest, provided they end in reverse order. The lock
    // covers just the switch, and current is shared by all threads rather than kept per thread.
    m_previous = r.current;
    r.current = r.ModuleNamed(moduleName);
}

TypeModuleScope::~TypeModuleScope() {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    r.current = m_previous;
}

// ---- registration ----

namespace detail {

const TypeInfo& DescribeType(const std::type_info& type, const TypeTraitsDesc& desc) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    TypeInfo& t = r.Entry(type);
    // The traits are stored once. An entry first made by RuntimeType is still undescribed and is
    // completed here, at the same address.
    if (!TypeRegistryAccess::Described(t)) {
        TypeRegistryAccess::Describe(t, desc);
        if (desc.listElement) {
            // Replaces the demangled name, which could spell out the allocator: std::vector<int>
            // becomes "List<Int32>" and "std::vector<int32_t>". The element type was described
            // while the traits were gathered, so its names are ready.
            TypeRegistryAccess::SetNames(t, "List<" + desc.listElement->Name() + ">",
                                         "std::vector<" + desc.listElement->FullName() + ">");
        }
    }
    return t;
}

// Leaves the entry undescribed, so a later TypeOf for the same class can still add the factory and
// the instance test.
const TypeInfo& RuntimeType(const std::type_info& type) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    TypeInfo& t = r.Entry(type);
    // Only RefObjects reach here: a reference type, concrete since an instance exists.
    if (!TypeRegistryAccess::Described(t)) TypeRegistryAccess::SetClass(t, true);
    return t;
}

// RegisterType passes results of TypeOf, so the type, its base and its interfaces already have
// entries and just need linking.
void RegisterClass(const TypeInfo& type, const TypeInfo* base, std::vector<const TypeInfo*> interfaces) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    TypeInfo& t = TypeRegistryAccess::Mutable(type);
    TypeRegistryAccess::SetRegistration(t, base, std::move(interfaces));
    r.AddRegistered(t);
}

void RegisterEnum(const TypeInfo& type, std::string_view names, std::vector<int64_t> values, bool isFlags,
                  bool isUnsigned, int bytes) {
    std::vector<EnumMember> declared;
    size_t start = 0;
    // The names are the macro's argument text, such as "Top, Pop, Mid". The last piece sets start
    // to size + 1, which ends the loop; empty pieces are dropped, so a trailing comma adds no
    // member.
    while (start <= names.size()) {
        size_t comma = names.find(',', start);
        if (comma == std::string_view::npos) comma = names.size();
        std::string_view name = Trim(names.substr(start, comma - start));
        if (!name.empty()) declared.push_back(EnumMember{std::string(name), 0});
        start = comma + 1;
    }
    // Checked before the lock is taken and the table touched, so a mismatch leaves the registry's
    // enumeration data as it was.
    if (declared.size() != values.size())
        throw std::logic_error("enumeration names do not match its values: " + std::string(names));
    for (size_t i = 0; i < declared.size(); ++i)
        declared[i].value = values[i];

    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    TypeInfo& t = TypeRegistryAccess::Mutable(type);
    EnumTable& table = TypeRegistryAccess::Table(t);
    TypeRegistryAccess::SetEnumShape(table, isFlags, isUnsigned, bytes);
    TypeRegistryAccess::SetMembers(table, std::move(declared));
    r.AddRegistered(t);
}

bool ParseEnumNumber(std::string_view text, int64_t& bits, bool isUnsigned, int bytes) {
    const int width = bytes * 8;
    if (isUnsigned) {
        uint64_t v = 0;
        if (!TryParseUInt64(text, v)) return false;
        // One byte allows up to 255. At 64 bits the check is skipped, since every value fits and a
        // shift by the full width would be undefined. bits is written only on success.
        if (width < 64 && v > (uint64_t{1} << width) - 1) return false;
        bits = static_cast<int64_t>(v);
    } else {
        int64_t v = 0;
        if (!TryParseInt64(text, v)) return false;
        if (width < 64) {
            // For one byte max is 127 and the lower limit -max - 1 is -128; writing it this way
            // avoids overflow.
            const int64_t max = (int64_t{1} << (width - 1)) - 1;
            if (v > max || v < -max - 1) return false;
        }
        bits = v;
    }
    return true;
}

// Serves callers that have just a type_info and raw bits. isUnsigned matters only when no name
// table exists, because a table knows its own signedness.
std::string EnumValueText(const std::type_info& type, int64_t bits, bool isUnsigned) {
    if (const TypeInfo* t = FindType(type))
        if (const EnumTable* table = t->Enum()) return table->NameOf(bits);
    return isUnsigned ? std::to_string(static_cast<uint64_t>(bits)) : std::to_string(bits);
}

}  // namespace detail

// ---- EnumTable ----

const EnumMember* EnumTable::Find(int64_t value) const {
    // Walks declaration order rather than sorted order, so the first declared of several names for
    // one value wins.
    for (size_t i : m_declared)
        if (m_members[i].value == value) return &m_members[i];
    return nullptr;
}

const EnumMember* EnumTable::FindName(std::string_view name, bool ignoreCase) const {
    // An exact match is tried first even when case is ignored, so names differing only in case can
    // still be told apart.
    for (size_t i : m_declared)
        if (EqualsText(m_members[i].name, name, false)) return &m_members[i];
    if (ignoreCase)
        for (size_t i : m_declared)
            if (EqualsText(m_members[i].name, name, true)) return &m_members[i];
    return nullptr;
}

std::string EnumTable::NumberText(int64_t value) const {
    return m_unsigned ? std::to_string(static_cast<uint64_t>(value)) : std::to_string(value);
}

std::string EnumTable::NameOf(int64_t value) const {
    if (const EnumMember* m = Find(value)) return m->name;
    // A zero without a member prints as "0", since no combination of flags can describe it.
    if (!m_flags || value == 0) return NumberText(value);
    // Greedy from the largest member down, as the engine names combined flags; any bits left unnamed make
    // the whole value print as a number.
    uint64_t remaining = static_cast<uint64_t>(value);
    std::vector<const EnumMember*> parts;
    // With Top=1, Pop=2 and Mid=4, value 6 takes Mid, then Pop, and prints "Pop, Mid". Value 9
    // takes Top but leaves 8 unnamed, so it prints "9". A member covering several bits is tried
    // before smaller ones and can stand for them all.
    for (auto it = m_members.rbegin(); it != m_members.rend(); ++it) {
        uint64_t bits = static_cast<uint64_t>(it->value);
        // A zero member would match any value, so it is skipped. Bits already taken no longer
        // match, which keeps duplicates from being added twice.
        if (bits == 0 || (remaining & bits) != bits) continue;
        remaining &= ~bits;
        // The first declared name of this value, not whichever duplicate sorts last.
        parts.push_back(Find(it->value));
        if (remaining == 0) break;
    }
    if (remaining != 0) return NumberText(value);
    std::string out;
    // Parts were collected from largest to smallest; reading them backwards prints them in
    // ascending order.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!out.empty()) out += ", ";
        out += (*it)->name;
    }
    return out;
}

bool EnumTable::TryParse(std::string_view text, int64_t& value, bool ignoreCase) const {
    text = Trim(text);
    if (text.empty()) return false;
    char first = text.front();
    // An enumerator name cannot begin with a digit or sign, so such text is parsed as one number
    // and never as a list.
    if ((first >= '0' && first <= '9') || first == '-' || first == '+')
        return detail::ParseEnumNumber(text, value, m_unsigned, m_bytes);
    int64_t result = 0;
    size_t start = 0;
    // "Top, Mid" with values 1 and 4 gives 5. Lists are accepted for enumerations without the
    // flags setting too. An unknown or empty piece, as in "Top,", fails the whole text, and value
    // is untouched because it is assigned after the loop.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const EnumMember* m = FindName(Trim(text.substr(start, comma - start)), ignoreCase);
        if (!m) return false;
        result |= m->value;
        start = comma + 1;
    }
    value = result;
    return true;
}

// ---- RefObject ----

const TypeInfo& RefObject::GetType() const {
    // typeid on a polymorphic object gives its dynamic type; inside a constructor or destructor
    // that is the class currently being built or destroyed.
    return detail::RuntimeType(typeid(*this));
}

std::string RefObject::ToString() const {
    return GetType().Name();
}

// Registered without a base, so chains of registered bases that reach this class end here.
KAVO_TYPE(RefObject);

}  // namespace kavo
