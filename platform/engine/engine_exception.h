// The engine's own exception, thrown by engine-level checks such as a failed assertion.
#pragma once

#include <string>

#include "platform/core/errors.h"

namespace kavo::platform {

class EngineException : public Error {
  public:
    // Without a message: what() is empty.
    EngineException() : Error(std::string()) {}
    using Error::Error;
};

}  // namespace kavo::platform
