/*
 * Turns a caught exception into log text by joining its demangled dynamic type name to what().
 */
#include "platform/core/errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace kavo {

std::string Demangle(const char* name) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it must be released with std::free.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

std::string DescribeException(const std::exception& e) {
    return Demangle(typeid(e).name()) + ": " + e.what();
}

std::string DescribeCurrentException() {
    try {
        // Rethrows the exception being handled to recover its type; with none being handled this
        // calls std::terminate.
        throw;
    } catch (const std::exception& e) {
        return DescribeException(e);
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace kavo
