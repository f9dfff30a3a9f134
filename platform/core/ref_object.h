// Root of reference objects (managers, interface objects, pooled records, engine objects), so that a boxed
// reference can be read back as any of its base classes.
#pragma once

#include <memory>
#include <string>

namespace kavo {

class TypeInfo;

class RefObject : public std::enable_shared_from_this<RefObject> {
  public:
    RefObject() = default;
    RefObject(const RefObject&) = delete;
    RefObject& operator=(const RefObject&) = delete;
    virtual ~RefObject() = default;

    // The run-time class (see type_registry.h); works for unregistered classes too.
    const TypeInfo& GetType() const;
    // The default text form: the simple name of the run-time class.
    virtual std::string ToString() const;

    template <class T>
    std::shared_ptr<T> SharedAs() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
    template <class T>
    std::shared_ptr<const T> SharedAs() const {
        return std::dynamic_pointer_cast<const T>(shared_from_this());
    }
};

}  // namespace kavo
