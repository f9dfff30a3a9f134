// The start-up code's logging and assertion facade, straight over the engine log.
//
//   DebugCustom::Log("开始切换root");
//   DebugCustom::LogFormat("{0} of {1}", done, total);
//   DebugCustom::LogWarning(component.get(), "{0} is late", name);   // tied to an engine object
//   DebugCustom::Assert(index < count, "index {0} out of range", index);
//
// Unlike Logger, a format is always applied when it has arguments: a format that does not fit its
// arguments is a caller's mistake and throws FormatError. Without arguments the format text is logged
// unchanged. A failed assertion throws platform::EngineException; its message is formatted only then.
#pragma once

#include <concepts>
#include <span>
#include <string_view>

#include "platform/core/format.h"
#include "platform/engine/engine_exception.h"
#include "platform/engine/log.h"

namespace kavo {

namespace detail {
template <class T>
concept NotFormatArgList = !std::convertible_to<const T&, std::span<const FormatArg>>;
}  // namespace detail

class DebugCustom {
  public:
    using EngineObject = platform::EngineObject;
    using Args = std::span<const FormatArg>;

    // A message: texts as they stand, numbers and bools in their invariant text, anything with ToString(),
    // a kavo::Object as the value it holds; null logs "Null", as the engine prints it.
    static void Log(const FormatArg& message);
    static void LogError(const FormatArg& message);
    static void LogWarning(const FormatArg& message);
    static void LogWarning(const FormatArg& message, const EngineObject* context);

    static void LogFormat(std::string_view format, Args args);
    template <detail::NotFormatArgList... A>
    static void LogFormat(std::string_view format, const A&... args) {
        if constexpr (sizeof...(A) == 0) {
            LogFormat(format, Args());
        } else {
            const FormatArg list[] = {FormatArg(args)...};
            LogFormat(format, Args(list));
        }
    }

    static void LogWarning(const EngineObject* context, std::string_view format, Args args);
    template <detail::NotFormatArgList... A>
    static void LogWarning(const EngineObject* context, std::string_view format, const A&... args) {
        if constexpr (sizeof...(A) == 0) {
            LogWarning(context, format, Args());
        } else {
            const FormatArg list[] = {FormatArg(args)...};
            LogWarning(context, format, Args(list));
        }
    }

    // False: throws platform::EngineException (without a message, with `message`, or with the formatted
    // text).
    static void Assert(bool condition);
    static void Assert(bool condition, std::string_view message);
    static void Assert(bool condition, std::string_view format, Args args);
    template <detail::NotFormatArgList A0, detail::NotFormatArgList... A>
    static void Assert(bool condition, std::string_view format, const A0& a0, const A&... args) {
        if (condition) return;  // the arguments are not even boxed
        const FormatArg list[] = {FormatArg(a0), FormatArg(args)...};
        Assert(false, format, Args(list));
    }
};

}  // namespace kavo
