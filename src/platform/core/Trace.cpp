/*
 * Turns each event into one JSON line and feeds the same bytes to the running hash, the memory
 * buffer and the file. A failed write does not stop emit; the first error is kept until the next
 * open and reported by flush. Call flush before close, which ignores the result of its own flush.
 */
#include "platform/core/Trace.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/core/Time.h"

namespace eng {

Trace::~Trace() { close(); }

bool Trace::open(const std::string& path, std::string* error) {
  close();
  path_ = path;
  writeErrno_ = 0;
  if (path == "-") {
    // ownFile_ stays false here, so close() flushes standard output but leaves it open.
    file_ = stdout;
    return true;
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    if (error) *error = "cannot write trace file '" + path + "': " + std::strerror(errno);
    return false;
  }
  ownFile_ = true;
  return true;
}

void Trace::close() {
  if (file_) {
    std::fflush(file_);
    if (ownFile_) std::fclose(file_);
  }
  file_ = nullptr;
  ownFile_ = false;
}

void Trace::emit(std::string_view event) { emit(event, Fields::object()); }

void Trace::emit(std::string_view event, const Fields& fields) {
  if (!on()) return;
  Fields line = Fields::object();
  line["frame"] = time_ ? time_->frame : 0;
  // Milliseconds resolution keeps the text stable and readable.
  double t = time_ ? std::round(time_->gameTime * 1000.0) / 1000.0 : 0.0;
  line["time"] = t;
  line["event"] = std::string(event);
  // A field named frame, time or event replaces the value set above but keeps its place; anything
  // but an object is ignored.
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  // Invalid UTF-8 is replaced, where the default handler would throw out of emit.
  std::string s = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  s.push_back('\n');
  for (unsigned char ch : s) hash_ = (hash_ ^ ch) * 1099511628211ull;
  if (memory_) buffer_ += s;
  if (file_ && std::fwrite(s.data(), 1, s.size(), file_) != s.size() && !writeErrno_) writeErrno_ = errno ? errno : EIO;
}

bool Trace::flush(std::string* error) {
  if (!file_) return true;
  errno = 0;
  if ((std::fflush(file_) != 0 || std::ferror(file_)) && !writeErrno_) writeErrno_ = errno ? errno : EIO;
  if (writeErrno_ && error)
    *error = "cannot write trace file '" + (path_ == "-" ? std::string("standard output") : path_) + "': " + std::strerror(writeErrno_);
  return writeErrno_ == 0;
}

}  // namespace eng
