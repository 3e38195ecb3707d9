// A component's registered settings and their current values as JSON, for inspection by tests and content
// authors: numbers, bools, texts and arrays as they are; references as their target's object path (null
// when absent); records as objects; enumerations by name.
#pragma once
#include <nlohmann/json.hpp>

namespace eng {

class Component;
struct ValueType;

nlohmann::ordered_json settingsJson(const Component& component);
nlohmann::ordered_json valueJson(const ValueType& type, const void* value);
// A float as the shortest decimal that reads back as it; null when not finite.
nlohmann::ordered_json floatJson(float v);

}  // namespace eng
