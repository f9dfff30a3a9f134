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

// Logged exceptions: the one text for a caught exception in a log line, everywhere.
//
// "TypeName: message" ("kavo::OverflowError: Value was either too large or too small for an Int32."). An
// engine logs an exception as its message and stack trace; C++ has no portable stack trace, so this text
// stands in for both: the type tells what went wrong where the trace would have told where. Log texts that
// put the exception after a prefix of their own ("Error:", "管理器=Audio, err=") append this text.
// DescribeCurrentException describes the exception being handled ("unknown exception" for one that is not a
// std::exception); call it inside a catch block only.
std::string DescribeException(const std::exception& e);
std::string DescribeCurrentException();

}  // namespace kavo
