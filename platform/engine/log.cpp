/*
 * Delivers log entries to one process-wide sink that can be swapped at run time. The level helpers
 * funnel into Log::Write, which takes the current sink from a mutex-guarded slot and calls it.
 * LogCapture installs a recorder in that slot and puts the former sink back when destroyed, so
 * nested captures must end in reverse order. Callback errors from platform/core also enter through
 * Log::Error once this file's globals are initialised.
 */
#include "platform/engine/log.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/delegate.h"

namespace kavo::platform {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached only by a value cast from outside the enum.
    return "?";
}

void ConsoleLogSink::Write(const LogEntry& entry) {
    // Shared by all console sinks, so two instances writing from different threads cannot
    // interleave their lines.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(LogLevelName(entry.level).size()),
                 LogLevelName(entry.level).data(), static_cast<int>(entry.text.size()), entry.text.data());
}

namespace {
struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<LogSink> sink = std::make_shared<ConsoleLogSink>();
};
SinkSlot& Slot() {
    static auto* slot = new SinkSlot();  // leaky: logging may happen during static destruction
    return *slot;
}

// Callback errors caught in platform/core come here.
const bool g_callbackErrorsLogged = [] {
    // The bool exists only so that this call runs during static initialisation.
    kavo::detail::SetCallbackErrorReporter([](std::string_view text) { Log::Error(text); });
    return true;
}();
}  // namespace

std::shared_ptr<LogSink> Log::SetSink(std::shared_ptr<LogSink> sink) {
    if (!sink) sink = std::make_shared<ConsoleLogSink>();
    std::lock_guard lock(Slot().mutex);
    // The swap leaves the old sink in the parameter, which is moved out as the result, so its
    // destructor does not run under the lock.
    std::swap(Slot().sink, sink);
    return sink;
}

std::shared_ptr<LogSink> Log::Sink() {
    std::lock_guard lock(Slot().mutex);
    return Slot().sink;
}

void Log::Write(LogLevel level, std::string_view text, const EngineObject* context) {
    // This reference keeps the sink alive if another thread replaces it. The slot lock is already
    // released when the sink is called, so a sink may itself log or swap sinks without deadlocking
    // on the slot.
    auto sink = Sink();
    sink->Write(LogEntry{level, std::string(text), context});
}

void Log::Info(std::string_view text, const EngineObject* context) {
    Write(LogLevel::Info, text, context);
}
void Log::Warning(std::string_view text, const EngineObject* context) {
    Write(LogLevel::Warning, text, context);
}
void Log::Error(std::string_view text, const EngineObject* context) {
    Write(LogLevel::Error, text, context);
}

class LogCapture::Recorder final : public LogSink {
  public:
    explicit Recorder(std::shared_ptr<LogSink> forward) : m_forward(std::move(forward)) {}
    void Write(const LogEntry& entry) override {
        {
            // The lock ends before forwarding, so the next sink may take its time or read this
            // capture.
            std::lock_guard lock(mutex);
            entries.push_back(entry);
        }
        if (m_forward) m_forward->Write(entry);
    }
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;

  private:
    std::shared_ptr<LogSink> m_forward;
};

LogCapture::LogCapture(bool forward) {
    auto previous = Log::Sink();
    m_recorder = std::make_shared<Recorder>(forward ? previous : nullptr);
    m_previous = Log::SetSink(m_recorder);
}

LogCapture::~LogCapture() {
    Log::SetSink(m_previous);
}

// Returns a copy made under the lock; the queries below work on such snapshots while other threads
// keep logging.
std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(m_recorder->mutex);
    return m_recorder->entries;
}

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> out;
    for (const auto& e : Entries())
        out.push_back(e.text);
    return out;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& e : Entries())
        if (e.level == level) out.push_back(e.text);
    return out;
}

// Matches the whole text, not a part of it.
bool LogCapture::Contains(std::string_view text) const {
    auto entries = Entries();
    return std::any_of(entries.begin(), entries.end(), [&](const LogEntry& e) { return e.text == text; });
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    auto entries = Entries();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const LogEntry& e) { return e.level == level && e.text == text; });
}

size_t LogCapture::Count(LogLevel level) const {
    auto entries = Entries();
    return static_cast<size_t>(
        std::count_if(entries.begin(), entries.end(), [&](const LogEntry& e) { return e.level == level; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(m_recorder->mutex);
    m_recorder->entries.clear();
}

}  // namespace kavo::platform
