/*
 * Forwards start-up messages to the engine log at a level fixed by each method, and turns failed
 * assertions into exceptions. Single messages get their text from Logger::MessageText, while
 * format calls expand their argument list through FormatList before anything is written, so a
 * format error leaves the log untouched.
 */
#include "startup/debug_custom.h"

#include <string>

#include "foundation/logger.h"

namespace kavo {

using platform::LogLevel;

void DebugCustom::Log(const FormatArg& message) {
    platform::Log::Write(LogLevel::Info, Logger::MessageText(message));
}

void DebugCustom::LogError(const FormatArg& message) {
    platform::Log::Write(LogLevel::Error, Logger::MessageText(message));
}

void DebugCustom::LogWarning(const FormatArg& message) {
    platform::Log::Write(LogLevel::Warning, Logger::MessageText(message));
}

void DebugCustom::LogWarning(const FormatArg& message, const EngineObject* context) {
    platform::Log::Write(LogLevel::Warning, Logger::MessageText(message), context);
}

void DebugCustom::LogFormat(std::string_view format, Args args) {
    platform::Log::Write(LogLevel::Info, FormatList(format, args));
}

void DebugCustom::LogWarning(const EngineObject* context, std::string_view format, Args args) {
    platform::Log::Write(LogLevel::Warning, FormatList(format, args), context);
}

void DebugCustom::Assert(bool condition) {
    if (!condition) throw platform::EngineException();
}

void DebugCustom::Assert(bool condition, std::string_view message) {
    if (!condition) throw platform::EngineException(std::string(message));
}

// The header's template overload ends here with the condition already false, after boxing its
// arguments. A caller with a ready list may pass either value.
void DebugCustom::Assert(bool condition, std::string_view format, Args args) {
    if (!condition) throw platform::EngineException(FormatList(format, args));
}

}  // namespace kavo
