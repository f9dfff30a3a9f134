// Simple class names for log texts, until the type registry provides them.
#pragma once

#include <string>
#include <typeinfo>

namespace kavo::platform::gameframework {

// "kavo::startup::FsmInitialize" -> "FsmInitialize"; template arguments stay as written.
std::string SimpleTypeName(const std::type_info& type);

template <class T>
std::string SimpleTypeName() {
    return SimpleTypeName(typeid(T));
}

}  // namespace kavo::platform::gameframework
