// The run's trace: JSON lines {"frame":N,"time":S,"event":KIND,...}. Same seed, fps and script give the same bytes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>  // callers that pass fields include the full library

namespace eng {

struct Time;

class Trace {
 public:
  using Fields = nlohmann::ordered_json;
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // Opens a file ("-" is standard output). Returns false with a message when it cannot.
  bool open(const std::string& path, std::string* error = nullptr);
  // Collects lines in memory (tests).
  void captureInMemory(bool on) { memory_ = on; }
  void close();
  // Pushes what was written to the file. False with a message when any of the trace could not be written
  // (a full disk, /dev/full): a trace with lines missing must not pass for a whole one.
  bool flush(std::string* error = nullptr);
  bool on() const { return file_ || memory_; }
  void bindTime(const Time* time) { time_ = time; }

  // fields: an object whose members follow frame, time and event.
  void emit(std::string_view event);
  void emit(std::string_view event, const Fields& fields);
  const std::string& text() const { return buffer_; }
  uint64_t hash() const { return hash_; }  // FNV-1a of every byte written

 private:
  std::FILE* file_ = nullptr;
  bool ownFile_ = false;
  std::string path_;
  int writeErrno_ = 0;  // the first failed write's error
  bool memory_ = false;
  std::string buffer_;
  const Time* time_ = nullptr;
  uint64_t hash_ = 1469598103934665603ull;
};

}  // namespace eng
