/*
 * Answers type queries by filtering the whole type registry and sorting the matches by module, and
 * gathers fields across a class hierarchy. Each scan walks the registry afresh, so its cost grows
 * with the number of registered types.
 */
#include "foundation/type_extensions.h"

#include <algorithm>

namespace kavo {

namespace {

// Registered types ordered by module load order, registration order kept within a module.
template <class Pred>
std::vector<const TypeInfo*> ScanModules(Pred pred) {
    std::vector<const TypeInfo*> out;
    for (const TypeInfo* t : RegisteredTypes())
        if (pred(*t)) out.push_back(t);
    // The sort must be stable to keep registration order inside a module: types A, B, C with
    // module orders 1, 0, 1 come out as B, A, C.
    std::stable_sort(out.begin(), out.end(), [](const TypeInfo* a, const TypeInfo* b) {
        return a->Module().order < b->Module().order;
    });
    return out;
}

}  // namespace

std::vector<const TypeInfo*> AppDomainExt::GetTypesByAssemblyName(std::span<const std::string> names) {
    if (names.empty()) return {};
    return ScanModules([&](const TypeInfo& t) {
        return std::find(names.begin(), names.end(), t.Module().name) != names.end();
    });
}

std::vector<const TypeInfo*> AppDomainExt::GetTypesByInterface(const TypeInfo& interfaceType) {
    return ScanModules([&](const TypeInfo& t) {
        const auto all = t.AllInterfaces();
        return std::find(all.begin(), all.end(), &interfaceType) != all.end();
    });
}

bool TypeExtensions::IsStruct(const TypeInfo& type) {
    // Text is ruled out by its own TypeInfo address, whatever the other tests say of it.
    return type.IsValueType() && !type.IsPrimitive() && !type.IsEnum() && &type != &TypeOf<std::string>();
}

std::vector<const PropertyInfo*> TypeExtensions::GetFieldInfosIncludingBaseClasses(
    const TypeInfo& type, BindingFlags bindingFlags) {
    std::vector<const PropertyInfo*> out = TypeMembers::GetFields(type, bindingFlags);
    // Asking each base directly makes its non-public fields count as its own, and also its public
    // static ones when FlattenHierarchy is not set.
    for (const TypeInfo* base = type.BaseType(); base; base = base->BaseType()) {
        for (const PropertyInfo* f : TypeMembers::GetFields(*base, bindingFlags)) {
            // A public instance field of a base turns up again in that base's own lookup.
            // Comparing the declaring type as well keeps same-named fields of different classes.
            const bool listed = std::any_of(out.begin(), out.end(), [&](const PropertyInfo* g) {
                return g->Name() == f->Name() && &g->DeclaringType() == &f->DeclaringType();
            });
            if (!listed) out.push_back(f);
        }
    }
    return out;
}

}  // namespace kavo
