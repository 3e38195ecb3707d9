// The developer log: info, warning and error lines. Lines have no effect on play; tests and traces capture them.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };
const char* logLevelName(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
};

class DiagLog {
 public:
  using Sink = std::function<void(LogLevel, const std::string&)>;
  DiagLog() { line_.reserve(256); }

  void info(std::string_view text) { write(LogLevel::Info, text); }
  void warning(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }
  void write(LogLevel level, std::string_view text);

  // Sinks see every line as it is written (stderr, a trace). Returns an id for removeSink.
  int addSink(Sink sink);
  void removeSink(int id);

  // Keeps the last lines for tests and tools; off by default to keep long runs lean.
  void setCapture(bool on) { capture_ = on; }
  const std::vector<LogLine>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  bool contains(std::string_view fragment, LogLevel level) const;
  bool contains(std::string_view fragment) const;
  size_t count(LogLevel level) const;

  // Echo to stderr at or above this level (default warnings and errors).
  void setEcho(bool on, LogLevel minLevel = LogLevel::Warning) {
    echo_ = on;
    echoLevel_ = minLevel;
  }

 private:
  std::vector<std::pair<int, Sink>> sinks_;
  std::vector<LogLine> lines_;
  int nextSink_ = 1;
  bool capture_ = false;
  bool echo_ = false;
  bool writing_ = false;
  std::string line_;
  LogLevel echoLevel_ = LogLevel::Warning;
};

}  // namespace eng
