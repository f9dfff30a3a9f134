// Type scans over the loaded modules (the resident library, then each module loaded later, in load order)
// and small questions about types, all over the type registry.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "foundation/type_ext.h"
#include "platform/core/type_registry.h"

namespace kavo {

class AppDomainExt {
  public:
    AppDomainExt() = delete;
    // Every registered type of every module whose name is in `names`, module by module in load order
    // (registration order within a module). Empty names give an empty array.
    static std::vector<const TypeInfo*> GetTypesByAssemblyName(std::span<const std::string> names);
    // Every registered type that implements `interfaceType` (directly, through a base or an interface),
    // module by module in load order.
    static std::vector<const TypeInfo*> GetTypesByInterface(const TypeInfo& interfaceType);
};

class TypeExtensions {
  public:
    TypeExtensions() = delete;
    // A value type that is neither primitive, an enumeration, nor text.
    static bool IsStruct(const TypeInfo& type);
    // The type's registered fields for the flags, then those of each base class, skipping a field whose
    // name and declaring type are already listed (the base classes' non-public fields are the gain).
    static std::vector<const PropertyInfo*> GetFieldInfosIncludingBaseClasses(const TypeInfo& type,
                                                                              BindingFlags bindingFlags);
};

}  // namespace kavo
