// Reads back the in-memory trace of a GameFixture: how many events of a kind carry a field value, in order.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Trace.h"

inline std::vector<std::string> traceValues(const eng::Trace& trace, const std::string& event, const std::string& field) {
  std::vector<std::string> out;
  std::istringstream lines(trace.text());
  for (std::string line; std::getline(lines, line);) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object() && j.value("event", "") == event && j.contains(field)) out.push_back(j[field].dump());
  }
  return out;
}

// Sounds asked for by name since the trace began.
inline size_t soundCount(const eng::Trace& trace, const std::string& name) {
  size_t n = 0;
  for (auto& v : traceValues(trace, "sound", "name")) n += v == "\"" + name + "\"";
  return n;
}
