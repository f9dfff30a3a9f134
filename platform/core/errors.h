// Errors raised for misuse, as the framework's callers expect to catch them by kind.
#pragma once

#include <stdexcept>
#include <string>

namespace kavo {

class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class InvalidOperationError : public Error {
  public:
    using Error::Error;
};

class FormatError : public Error {
  public:
    using Error::Error;
};

class OverflowError : public Error {
  public:
    using Error::Error;
};

class ArgumentError : public Error {
  public:
    using Error::Error;
};

class NullReferenceError : public Error {
  public:
    using Error::Error;
};

class CastError : public Error {
  public:
    using Error::Error;
};

// A case the code does not handle (an unexpected message class, say).
class NotImplementedError : public Error {
  public:
    using Error::Error;
};

// Ends an awaited operation whose cancellation token was cancelled.
class OperationCanceledError : public Error {
  public:
    OperationCanceledError() : Error("The operation was canceled.") {}
    using Error::Error;
};

// The readable C++ name of a mangled type name (the name itself when it cannot be demangled).
std::string Demangle(const char* mangled);

// "TypeName: message" for an exception caught at an engine boundary; no stack trace.
std::string DescribeException(const std::exception& e);
std::string DescribeCurrentException();

}  // namespace kavo
