// One object per type across the resident library and every module loaded later.
//
// A function-local static in a template would already be merged across shared objects under the default
// ELF rules (vague linkage, default visibility), but only as long as every party exports it the same way.
// Keeping the objects in a map inside the library, keyed by type, makes the single copy explicit; the
// per-instantiation static below only caches the pointer, so a second cache in a module points at the
// same object.
#pragma once

#include <typeindex>
#include <typeinfo>

namespace kavo::detail {

// The object registered under `key`, made by `create` on first use. Never destroyed: pools may still be
// used while other statics are being destroyed.
void* SharedStatic(std::type_index key, void* (*create)());

template <class T>
T& SharedInstance() {
    static T* const instance = static_cast<T*>(SharedStatic(typeid(T), []() -> void* { return new T(); }));
    return *instance;
}

}  // namespace kavo::detail
