// A setting that holds any JSON value as written (a binding's fixed argument). Apart from TypeRegistry.h so
// that describing a component does not pull the JSON library into every file that has one.
#pragma once
#include <nlohmann/json.hpp>

#include "platform/scene/TypeRegistry.h"

namespace eng {

template <>
struct ValueTraits<nlohmann::json> {
  static const ValueType& type() {
    static const ValueType t{ValueKind::Json, "any value"};
    return t;
  }
};

}  // namespace eng
