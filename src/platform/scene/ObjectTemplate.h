// An object held as a pattern (a template file): spawning builds a deep copy of it.
#pragma once
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>  // components hold templates; only the loader reads their JSON

namespace eng {

class ObjectTemplate {
 public:
  ObjectTemplate(std::string file, nlohmann::json root);
  ~ObjectTemplate();
  const std::string& file() const { return file_; }
  const nlohmann::json& root() const { return *root_; }
  const std::string name() const;
  // The loader's compiled form of this template's copy, made at the first spawn and kept with it: the
  // template's JSON never changes, and a changed file is read into a new template.
  std::shared_ptr<void>& compiledSpawn() const { return compiledSpawn_; }

 private:
  std::string file_;
  std::unique_ptr<const nlohmann::json> root_;
  mutable std::shared_ptr<void> compiledSpawn_;
};

}  // namespace eng
