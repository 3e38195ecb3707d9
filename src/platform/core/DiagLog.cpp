#include "platform/core/DiagLog.h"

#include <cstdio>

namespace eng {

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void DiagLog::write(LogLevel level, std::string_view text) {
  // The line goes into a member that keeps its room, so lines written in play take no memory once it has
  // grown; a line written from a sink while this one is told gets one of its own.
  std::string own;
  std::string& line = writing_ ? own : line_;
  line.assign(text);
  struct Writing {
    bool& on;
    bool was;
    ~Writing() { on = was; }
  } writing{writing_, writing_};
  writing_ = true;
  if (capture_) lines_.push_back({level, line});
  if (echo_ && level >= echoLevel_) std::fprintf(stderr, "[%s] %s\n", logLevelName(level), line.c_str());
  // A sink may add or remove sinks; walk a snapshot of the count.
  for (size_t i = 0; i < sinks_.size(); ++i) {
    auto sink = sinks_[i].second;
    sink(level, line);
  }
}

int DiagLog::addSink(Sink sink) {
  sinks_.emplace_back(nextSink_, std::move(sink));
  return nextSink_++;
}

void DiagLog::removeSink(int id) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
    if (it->first == id) {
      sinks_.erase(it);
      return;
    }
}

bool DiagLog::contains(std::string_view fragment, LogLevel level) const {
  for (auto& l : lines_)
    if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
  return false;
}

bool DiagLog::contains(std::string_view fragment) const {
  for (auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

size_t DiagLog::count(LogLevel level) const {
  size_t n = 0;
  for (auto& l : lines_) n += l.level == level;
  return n;
}

}  // namespace eng
