// The engine's log sink: three levels, an optional context object, thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::platform {

class EngineObject;  // scene objects, components and assets; defined by the scene graph

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

struct LogEntry {
    LogLevel level = LogLevel::Info;
    std::string text;
    const EngineObject* context = nullptr;  // identity only; never dereferenced by the sink
};

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void Write(const LogEntry& entry) = 0;
};

// Writes "[level] text" lines to stderr.
class ConsoleLogSink final : public LogSink {
  public:
    void Write(const LogEntry& entry) override;
};

class Log {
  public:
    static void Info(std::string_view text, const EngineObject* context = nullptr);
    static void Warning(std::string_view text, const EngineObject* context = nullptr);
    static void Error(std::string_view text, const EngineObject* context = nullptr);
    static void Write(LogLevel level, std::string_view text, const EngineObject* context = nullptr);

    // Replaces the sink; null restores the console sink. Returns the previous one.
    static std::shared_ptr<LogSink> SetSink(std::shared_ptr<LogSink> sink);
    static std::shared_ptr<LogSink> Sink();
};

// Records every entry while alive (and forwards to the previous sink when asked); tests assert exact texts.
class LogCapture final {
  public:
    explicit LogCapture(bool forward = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    std::vector<std::string> Texts() const;
    std::vector<std::string> Texts(LogLevel level) const;
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    size_t Count(LogLevel level) const;
    void Clear();

  private:
    class Recorder;
    std::shared_ptr<Recorder> m_recorder;
    std::shared_ptr<LogSink> m_previous;
};

}  // namespace kavo::platform
