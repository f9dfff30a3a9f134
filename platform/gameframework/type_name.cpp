/*
 * Gives the class name of a runtime type by asking the type registry.
 */
#include "platform/gameframework/type_name.h"

#include "platform/core/type_registry.h"

namespace kavo::platform::gameframework {

std::string SimpleTypeName(const std::type_info& type) {
    return detail::RuntimeType(type).Name();
}

}  // namespace kavo::platform::gameframework
