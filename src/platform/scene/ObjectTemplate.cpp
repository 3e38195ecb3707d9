/*
 * Holds a template's JSON and reads its name from it, or "Object" without one.
 */
#include "platform/scene/ObjectTemplate.h"

#include <nlohmann/json.hpp>

namespace eng {

ObjectTemplate::ObjectTemplate(std::string file, nlohmann::json root)
    : file_(std::move(file)), root_(std::make_unique<const nlohmann::json>(std::move(root))) {}

// Defined here because destroying root_ needs the full JSON type, which the header only
// forward-declares.
ObjectTemplate::~ObjectTemplate() = default;

const std::string ObjectTemplate::name() const {
  const nlohmann::json& r = *root_;
  if (r.is_object() && r.contains("name") && r["name"].is_string()) return r["name"].get<std::string>();
  return "Object";
}

}  // namespace eng
