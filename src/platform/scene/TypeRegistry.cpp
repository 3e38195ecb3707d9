/*
 * Looks up component types, their settings and their operations, and runs operations by name.
 * Lookups return null for an unknown name, and callOperation turns that into false. Settings and
 * operations are searched in the order they were described, so the first of two equal names wins.
 */
#include "platform/scene/TypeRegistry.h"

#include "platform/engine/Engine.h"
#include "platform/scene/FaultBoundary.h"

namespace eng {

const FieldDesc* RecordDesc::find(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const char* argKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None: return "no argument";
    case ArgKind::Bool: return "true or false";
    case ArgKind::Int: return "a whole number";
    case ArgKind::Float: return "a number";
    case ArgKind::Text: return "a text";
    case ArgKind::Object: return "an object path";
    case ArgKind::Component: return "a component (object path)";
  }
  return "?";
}

const FieldDesc* ComponentType::findSetting(std::string_view n) const {
  for (auto& s : settings)
    if (s.name == n) return &s;
  return nullptr;
}

const OperationDesc* ComponentType::findOperation(std::string_view n) const {
  for (auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

TypeRegistry& TypeRegistry::global() {
  static TypeRegistry r;
  return r;
}

// The index is the type's position in types_, so it must be read before the push. The maps hold
// plain pointers, which survive growth of types_ because each type has its own heap block. A
// repeated name makes byName_ point at the newer type.
void TypeRegistry::insert(std::unique_ptr<ComponentType> t) {
  t->index = uint32_t(types_.size());
  byName_[t->name] = t.get();
  byCpp_.emplace(t->cpp, t.get());
  types_.push_back(std::move(t));
}

const ComponentType* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* TypeRegistry::find(std::type_index cpp) const {
  auto it = byCpp_.find(cpp);
  return it == byCpp_.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> TypeRegistry::all() const {
  std::vector<const ComponentType*> v;
  for (auto& t : types_) v.push_back(t.get());
  return v;
}

const ComponentType* findComponentType(std::type_index cpp) { return TypeRegistry::global().find(cpp); }

// True means the operation was found and started inside the fault boundary, not that it succeeded.
bool callOperation(Component& c, std::string_view operation, const Arg& arg) {
  const OperationDesc* op = c.type().findOperation(operation);
  if (!op) return false;
  std::string entry = std::string(operation);
  guarded(c.engine().log(), &c, entry.c_str(), [&] { op->call(c, arg); });
  return true;
}

}  // namespace eng
