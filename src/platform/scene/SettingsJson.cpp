/*
 * Turns typed setting values into JSON by switching on the kind in their type description.
 * settingsJson walks a component's registered fields and hands each address to valueJson, which
 * calls itself for list elements and record fields. Data is reached through untyped pointers, so
 * the description must match what is stored there.
 */
#include "platform/scene/SettingsJson.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

namespace {
using J = nlohmann::ordered_json;

J number(float v) { return floatJson(v); }

template <int N, class V>
J numbers(const V& v) {
  // A non-finite component becomes null in its place, so the array keeps its length.
  J a = J::array();
  for (int i = 0; i < N; ++i) a.push_back(number(v[i]));
  return a;
}

// A null handle fails both casts and yields null, which is how an unresolved reference is written.
// A component is shown by its object's path, so two components on one object look the same.
J pathOf(const Handled* h) {
  if (auto* o = dynamic_cast<const SceneObject*>(h)) return o->path();
  if (auto* c = dynamic_cast<const Component*>(h)) return c->object().path();
  return nullptr;
}
}  // namespace

// The shortest decimal that reads back as the same float (0.9, not 0.8999999761581421); JSON has no NaN or
// infinity, so those are null.
J floatJson(float v) {
  if (!std::isfinite(v)) return nullptr;
  return std::strtod(fmt::format("{}", v).c_str(), nullptr);
}

J valueJson(const ValueType& t, const void* p) {
  switch (t.kind) {
    case ValueKind::Bool: return *static_cast<const bool*>(p);
    case ValueKind::Int: return *static_cast<const int32_t*>(p);
    case ValueKind::Float: return number(*static_cast<const float*>(p));
    case ValueKind::Text: return *static_cast<const std::string*>(p);
    case ValueKind::Vec2: return numbers<2>(*static_cast<const Vec2*>(p));
    case ValueKind::Vec3: return numbers<3>(*static_cast<const Vec3*>(p));
    case ValueKind::Vec4: return numbers<4>(*static_cast<const Vec4*>(p));
    case ValueKind::Euler: return numbers<3>(toEulerDeg(*static_cast<const Quat*>(p)));
    case ValueKind::Object: return pathOf(static_cast<const Ref<SceneObject>*>(p)->get());
    case ValueKind::Component: return t.refId ? pathOf(handles::resolve(t.refId(p))) : J(nullptr);
    case ValueKind::Template: {
      const auto& templ = *static_cast<const std::shared_ptr<const ObjectTemplate>*>(p);
      return templ ? J(templ->file()) : J(nullptr);
    }
    case ValueKind::Json: return J(*static_cast<const nlohmann::json*>(p));
    case ValueKind::List: {
      J a = J::array();
      // A list type lacking its accessors gives an empty array, not null.
      if (!t.element || !t.listSize || !t.listAt) return a;
      // The accessors take a mutable pointer; the elements are just read here.
      void* list = const_cast<void*>(p);
      for (size_t i = 0, n = t.listSize(p); i < n; ++i) a.push_back(valueJson(*t.element, t.listAt(list, i)));
      return a;
    }
    case ValueKind::Record: {
      // The ordered JSON type keeps fields in registration order. A record without a description
      // gives an empty object.
      J o = J::object();
      if (const RecordDesc* r = t.record ? t.record() : nullptr)
        for (const FieldDesc& f : r->fields) o[f.name] = valueJson(*f.type, f.address(const_cast<void*>(p)));
      return o;
    }
    case ValueKind::Enum: {
      if (!t.enumGet) return nullptr;
      const int v = t.enumGet(p);
      const std::vector<std::string>* names = t.enumNames ? t.enumNames() : nullptr;
      // The value indexes the names: with three names, 1 gives the second name, while 5 or -1
      // falls through and is written as a number.
      if (names && v >= 0 && size_t(v) < names->size()) return (*names)[size_t(v)];
      return v;
    }
  }
  return nullptr;
}

J settingsJson(const Component& c) {
  J o = J::object();
  for (const FieldDesc& f : c.type().settings) o[f.name] = valueJson(*f.type, f.address(const_cast<Component*>(&c)));
  return o;
}

}  // namespace eng
