// The framework's logging facade: every call goes straight to the engine log at the level named, with
// nothing buffered, filtered or prefixed. Callable from any thread (the engine log is thread-safe).
//
//   Logger::Log("plain text {braces} stay");        // a message: logged as it stands
//   Logger::LogError("{0} 失败: {1}", name, code);   // a format with arguments: composed with kavo::Format
//   Logger::LogErrorContext(component.get(), "x");   // tied to an engine object (the console links to it)
//
// A format form without arguments logs the format text unchanged. A format that is malformed for its
// arguments (a lone brace, an index past the end) logs the raw format text instead of throwing: a log call
// must never fail, least of all inside an error handler.
#pragma once

#include <concepts>
#include <span>
#include <string_view>

#include "platform/core/format.h"
#include "platform/engine/log.h"

namespace kavo {

namespace detail {
template <class T>
concept NotFormatList = !std::convertible_to<const T&, std::span<const FormatArg>>;
}  // namespace detail

class Logger {
  public:
    using EngineObject = platform::EngineObject;

    // A message: texts as they stand, numbers and bools in their invariant text, anything with ToString();
    // a null text logs "Null".
    static void Log(const FormatArg& message);
    static void LogWarning(const FormatArg& message);
    static void LogError(const FormatArg& message);

    // Composite formats ("{0}" is the first argument).
    static void Log(std::string_view format, std::span<const FormatArg> args);
    static void LogWarning(std::string_view format, std::span<const FormatArg> args);
    static void LogError(std::string_view format, std::span<const FormatArg> args);
    template <detail::NotFormatList A0, class... Args>
    static void Log(std::string_view format, const A0& a0, const Args&... args) {
        const FormatArg list[] = {FormatArg(a0), FormatArg(args)...};
        Log(format, std::span<const FormatArg>(list));
    }
    template <detail::NotFormatList A0, class... Args>
    static void LogWarning(std::string_view format, const A0& a0, const Args&... args) {
        const FormatArg list[] = {FormatArg(a0), FormatArg(args)...};
        LogWarning(format, std::span<const FormatArg>(list));
    }
    template <detail::NotFormatList A0, class... Args>
    static void LogError(std::string_view format, const A0& a0, const Args&... args) {
        const FormatArg list[] = {FormatArg(a0), FormatArg(args)...};
        LogError(format, std::span<const FormatArg>(list));
    }

    // Entries tied to an engine object.
    static void LogErrorContext(const EngineObject* context, const FormatArg& message);
    static void LogWarningContext(const EngineObject* context, const FormatArg& message);
    static void LogErrorContextFormat(const EngineObject* context, std::string_view format,
                                      std::span<const FormatArg> args);
    template <class... Args>
    static void LogErrorContextFormat(const EngineObject* context, std::string_view format,
                                      const Args&... args) {
        if constexpr (sizeof...(Args) == 0) {
            LogErrorContextFormat(context, format, std::span<const FormatArg>());
        } else {
            const FormatArg list[] = {FormatArg(args)...};
            LogErrorContextFormat(context, format, std::span<const FormatArg>(list));
        }
    }

    // An error entry of the message alone: `obj` is not passed on as the context.
    static void LogError(const EngineObject* obj, const FormatArg& message);

    // The text a format form logs: the composed text, or the format itself when it has no arguments or
    // does not fit them.
    static std::string Compose(std::string_view format, std::span<const FormatArg> args);
    // The text a message form logs: the message as it stands, "Null" for a null one.
    static std::string MessageText(const FormatArg& message);
};

}  // namespace kavo
