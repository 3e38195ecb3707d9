// An object held as a pattern (a template file): spawning builds a deep copy of it.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

class ObjectTemplate {
 public:
  ObjectTemplate(std::string file, nlohmann::json root) : file_(std::move(file)), root_(std::move(root)) {}
  const std::string& file() const { return file_; }
  const nlohmann::json& root() const { return root_; }
  const std::string name() const;

 private:
  std::string file_;
  nlohmann::json root_;
};

}  // namespace eng
