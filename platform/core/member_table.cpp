/*
 * Keeps one process-wide map from a type to the properties, events and static functions it
 * declares, and turns an instance into the pointer that its members' accessors need. Declaring a
 * member hands its ownership to the map under a lock, after a check for a repeated name. Listing
 * copies one type's own entries, while finding by name also climbs the base types. The same three
 * templates serve all three kinds of member, told apart by a pointer to the list they work on.
 */
#include "platform/core/member_table.h"

#include <mutex>
#include <unordered_map>

#include "platform/core/format.h"

namespace kavo {

namespace detail {

void ThrowNoTarget() {
    throw ArgumentError("Non-static member requires a target.");
}

void ThrowWrongTarget() {
    throw ArgumentError("Object does not match target type.");
}

void ThrowReadOnly(const PropertyInfo& property) {
    throw InvalidOperationError(
        Format("The property {0}.{1} is read-only", property.DeclaringType().Name(), property.Name()));
}

void ThrowWrongValue(const PropertyInfo& property, const Object& value) {
    // ValueProperty::SetOn does not arrive here with a null value, because Unbox turns a null into
    // the default of the value type.
    const TypeInfo* from = value.GetType();
    throw CastError(Format("The property {0}.{1} takes a {2}, not a {3}", property.DeclaringType().Name(),
                           property.Name(), property.ValueType().Name(), from ? from->Name() : "null"));
}

void ThrowWrongSignature(const EventInfo& event, const TypeInfo& asked) {
    throw CastError(Format("The event {0}.{1} is a {2}, not a {3}", event.DeclaringType().Name(),
                           event.Name(), event.ListType().Name(), asked.Name()));
}

}  // namespace detail

// Only the name is moved out of d, so the other fields are still readable. Both types are kept by
// address and must outlive the property, and declaringType must not be null, since DeclaringType()
// dereferences it.
PropertyInfo::PropertyInfo(PropertyDesc d, const TypeInfo& valueType)
    : m_name(std::move(d.name)),
      m_declaringType(d.declaringType),
      m_valueType(&valueType),
      m_isStatic(d.isStatic),
      m_isField(d.isField),
      m_isPublic(d.isPublic),
      m_self(d.self) {}

// GetValue and SetValue pass through here. The static test comes first, so a static property
// accepts any instance, even null, and its accessors receive a null self.
void* PropertyInfo::Self(RefObject* instance) const {
    if (m_isStatic) return nullptr;
    if (!instance) detail::ThrowNoTarget();
    // A property declared without a self function fails like one given an instance of another
    // class.
    void* self = m_self ? m_self(instance) : nullptr;
    if (!self) detail::ThrowWrongTarget();
    return self;
}

// Events have no static form, so an instance is needed each time; being a reference, it gets no
// null test.
void* EventInfo::Self(RefObject& instance) const {
    void* self = m_o.self ? m_o.self(&instance) : nullptr;
    if (!self) detail::ThrowWrongTarget();
    return self;
}

namespace {

// With a separate list per kind, a property and an event of one class may share a name.
struct Declared {
    std::vector<const PropertyInfo*> properties;
    std::vector<const EventInfo*> events;
    std::vector<const MethodInfo*> methods;
};

// Entries come from static initialisers of the library and of modules loaded later, and from records
// described on first use; they are never freed, so the pointers handed out stay valid.
struct Registry {
    static Registry& Get() {
        static auto* registry = new Registry();  // leaky: read during static destruction
        return *registry;
    }
    // Guards the map and its lists, not the members they point to.
    std::mutex mutex;
    std::unordered_map<const TypeInfo*, Declared> byType;
};

template <class M>
M& Add(std::unique_ptr<M> member, std::vector<const M*> Declared::*list, std::string_view kind) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    auto& declared = r.byType[&member->DeclaringType()].*list;
    // Only the type's own list is searched, so a derived class may reuse a name of its base;
    // FindNamed then meets the derived one first. On a throw, the unique_ptr still owns the new
    // member and frees it.
    for (const M* other : declared)
        if (other->Name() == member->Name())
            throw InvalidOperationError(Format("The {0} {1}.{2} is declared twice", kind,
                                               member->DeclaringType().Name(), member->Name()));
    M* m = member.release();
    declared.push_back(m);
    // The list holds the member as const; this reference is how the declaring code goes on to set
    // its codec, accessors or change event.
    return *m;
}

template <class M>
std::vector<const M*> DeclaredList(const TypeInfo& type, std::vector<const M*> Declared::*list) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(&type);
    // The copy is made under the lock, so callers can walk it without locking, but it misses later
    // additions. Using find keeps a mere question from adding an empty entry.
    return it == r.byType.end() ? std::vector<const M*>{} : it->second.*list;
}

template <class M>
const M* FindNamed(const TypeInfo& type, std::string_view name, std::vector<const M*> Declared::*list) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    // The lock is held for the whole climb and is not recursive, so nothing called in this loop
    // may come back to the table.
    for (const TypeInfo* t = &type; t; t = t->BaseType()) {
        auto it = r.byType.find(t);
        // A type that declares nothing does not end the search; its base is tried next.
        if (it == r.byType.end()) continue;
        for (const M* m : it->second.*list)
            if (m->Name() == name) return m;
    }
    return nullptr;
}

}  // namespace

PropertyInfo& MemberTable::AddProperty(std::unique_ptr<PropertyInfo> property) {
    return Add(std::move(property), &Declared::properties, "property");
}

EventInfo& MemberTable::AddEvent(std::unique_ptr<EventInfo> event) {
    return Add(std::move(event), &Declared::events, "event");
}

// Names alone must be unique, so two functions of one class cannot differ just in their arguments.
MethodInfo& MemberTable::AddMethod(std::unique_ptr<MethodInfo> method) {
    return Add(std::move(method), &Declared::methods, "function");
}

std::vector<const PropertyInfo*> MemberTable::DeclaredProperties(const TypeInfo& type) {
    return DeclaredList(type, &Declared::properties);
}

std::vector<const EventInfo*> MemberTable::DeclaredEvents(const TypeInfo& type) {
    return DeclaredList(type, &Declared::events);
}

std::vector<const MethodInfo*> MemberTable::DeclaredMethods(const TypeInfo& type) {
    return DeclaredList(type, &Declared::methods);
}

// The typed overload in the header checks the type of this result, so a nearer property of another
// type hides a matching one further up and gives null.
const PropertyInfo* MemberTable::FindProperty(const TypeInfo& type, std::string_view name) {
    return FindNamed(type, name, &Declared::properties);
}

const EventInfo* MemberTable::FindEvent(const TypeInfo& type, std::string_view name) {
    return FindNamed(type, name, &Declared::events);
}

const MethodInfo* MemberTable::FindMethod(const TypeInfo& type, std::string_view name) {
    return FindNamed(type, name, &Declared::methods);
}

}  // namespace kavo
