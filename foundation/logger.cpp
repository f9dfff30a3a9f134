/*
 * Turns messages and formats into text and writes them to the engine log. The public overloads
 * differ only in level and context and end in one of two helpers: Write for a single message,
 * WriteFormat for a format with arguments. MessageText and Compose make the text for them and hold
 * no state.
 */
#include "foundation/logger.h"

#include <string>

namespace kavo {

using platform::LogLevel;

namespace {

void Write(LogLevel level, const FormatArg& message, const platform::EngineObject* context = nullptr) {
    platform::Log::Write(level, Logger::MessageText(message), context);
}

void WriteFormat(LogLevel level, std::string_view format, std::span<const FormatArg> args,
                 const platform::EngineObject* context = nullptr) {
    // Without arguments the format is not parsed, so "{0}" is logged as "{0}" and no string is
    // composed.
    if (args.empty()) {
        platform::Log::Write(level, format, context);
        return;
    }
    platform::Log::Write(level, Logger::Compose(format, args), context);
}

}  // namespace

std::string Logger::Compose(std::string_view format, std::span<const FormatArg> args) {
    if (args.empty()) return std::string(format);
    try {
        // An index past the end, such as "{1}" with one argument, throws FormatError and yields
        // the raw format. Other exceptions, such as a failed allocation, still reach the caller.
        return FormatList(format, args);
    } catch (const FormatError&) {
        return std::string(format);
    }
}

void Logger::Log(const FormatArg& message) {
    Write(LogLevel::Info, message);
}
void Logger::LogWarning(const FormatArg& message) {
    Write(LogLevel::Warning, message);
}
void Logger::LogError(const FormatArg& message) {
    Write(LogLevel::Error, message);
}

void Logger::Log(std::string_view format, std::span<const FormatArg> args) {
    WriteFormat(LogLevel::Info, format, args);
}
void Logger::LogWarning(std::string_view format, std::span<const FormatArg> args) {
    WriteFormat(LogLevel::Warning, format, args);
}
void Logger::LogError(std::string_view format, std::span<const FormatArg> args) {
    WriteFormat(LogLevel::Error, format, args);
}

void Logger::LogErrorContext(const EngineObject* context, const FormatArg& message) {
    Write(LogLevel::Error, message, context);
}
void Logger::LogWarningContext(const EngineObject* context, const FormatArg& message) {
    Write(LogLevel::Warning, message, context);
}
void Logger::LogErrorContextFormat(const EngineObject* context, std::string_view format,
                                   std::span<const FormatArg> args) {
    WriteFormat(LogLevel::Error, format, args, context);
}

// The object is dropped here; LogErrorContext is the call that links an entry to one.
void Logger::LogError(const EngineObject* /*obj*/, const FormatArg& message) {
    Write(LogLevel::Error, message);
}

std::string Logger::MessageText(const FormatArg& message) {
    // Only the null kind becomes "Null"; an empty text is not null and stays empty.
    if (message.GetKind() == FormatArg::Kind::Null) return "Null";
    return message.ToText();
}

}  // namespace kavo
