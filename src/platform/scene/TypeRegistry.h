// Component types by name: their settings (read by the scene loader) and their operations (called by
// bindings, delayed calls and scripts). Each type registers once, at start. A setting that holds raw JSON
// needs platform/scene/JsonSetting.h; this header keeps the JSON library out of the components.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"

namespace eng {

struct ComponentType;
struct RecordDesc;

// ---- Values of settings ----------------------------------------------------------------------------

enum class ValueKind { Bool, Int, Float, Text, Vec2, Vec3, Vec4, Euler, Object, Component, Template, Json, List, Record, Enum };

// Describes a C++ type at run time so that code holding only a void* can read, fill or walk a
// value. The function pointers that apply depend on kind; the others stay null. The traits below
// fill this struct by position, so inserting a member in the middle shifts their initialisers;
// refId and enumGet are set by name instead.
struct ValueType {
  ValueKind kind;
  const char* label;                               // for error messages: "a number", "a list of texts"
  const ComponentType* (*componentType)() = nullptr;  // Component: the type a reference must point at
  const ValueType* element = nullptr;                 // List
  size_t (*listSize)(const void*) = nullptr;
  void (*listResize)(void*, size_t) = nullptr;
  void* (*listAt)(void*, size_t) = nullptr;
  const RecordDesc* (*record)() = nullptr;  // Record
  const std::vector<std::string>* (*enumNames)() = nullptr;  // Enum: names by value
  void (*enumSet)(void*, int) = nullptr;                      // Enum: stores a value at the enum's own width
  // Reading back (inspection): the handle a component reference holds, an enumeration's value.
  HandleId (*refId)(const void*) = nullptr;  // Component
  int (*enumGet)(const void*) = nullptr;     // Enum
};

// One named member of a component or record. The address function does no type check: it must be
// given an owner of the type the field was described for.
struct FieldDesc {
  std::string name;
  const ValueType* type;
  std::function<void*(void*)> address;  // from the owner (component or record) to the member
};

struct RecordDesc {
  std::string name;
  std::vector<FieldDesc> fields;
  const FieldDesc* find(std::string_view n) const;
};

class ObjectTemplate;

// Maps a C++ type to its ValueType. The primary template has no definition, so a setting of an
// unsupported type fails to compile.
template <class T, class = void>
struct ValueTraits;

// Returns the same static descriptor on each call for a type, so the pointers kept in fields and
// list elements stay valid.
template <class T>
const ValueType& valueType() {
  return ValueTraits<T>::type();
}

#define ENG_SIMPLE_VALUE(T, K, L)                          \
  template <>                                              \
  struct ValueTraits<T> {                                  \
    static const ValueType& type() {                       \
      static const ValueType t{ValueKind::K, L};           \
      return t;                                            \
    }                                                      \
  };
ENG_SIMPLE_VALUE(bool, Bool, "true or false")
ENG_SIMPLE_VALUE(int32_t, Int, "a whole number")
ENG_SIMPLE_VALUE(float, Float, "a number")
ENG_SIMPLE_VALUE(std::string, Text, "a text or null")
ENG_SIMPLE_VALUE(Vec2, Vec2, "[x, y]")
ENG_SIMPLE_VALUE(Vec3, Vec3, "[x, y, z]")
ENG_SIMPLE_VALUE(Vec4, Vec4, "[r, g, b, a] or \"#rrggbb(aa)\"")
ENG_SIMPLE_VALUE(Quat, Euler, "[x, y, z] in degrees")
ENG_SIMPLE_VALUE(Ref<SceneObject>, Object, "an object path or null")
ENG_SIMPLE_VALUE(std::shared_ptr<const ObjectTemplate>, Template, "a template file name or null")
#undef ENG_SIMPLE_VALUE

const ComponentType* findComponentType(std::type_index cpp);

// Covers references to Component and classes derived from it; Ref<SceneObject> has its own entry
// above, with kind Object.
template <class C>
struct ValueTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  // Looked up when called, not when the setting is described, so the target type may be registered
  // later. Gives null while it is not registered.
  static const ComponentType* ct() { return findComponentType(typeid(C)); }
  static HandleId id(const void* p) { return static_cast<const Ref<C>*>(p)->id(); }
  static const ValueType& type() {
    static const ValueType t = [] {
      ValueType v{ValueKind::Component, "a component reference (object path) or null", &ct};
      v.refId = &id;
      return v;
    }();
    return t;
  }
};

template <class E>
struct ValueTraits<std::vector<E>> {
  static size_t size(const void* p) { return static_cast<const std::vector<E>*>(p)->size(); }
  static void resize(void* p, size_t n) { static_cast<std::vector<E>*>(p)->resize(n); }
  // Hands out the element's address, which a later resize may invalidate. It also rules out
  // std::vector<bool>, whose elements have no address of their own. The index is not checked here.
  static void* at(void* p, size_t i) { return &(*static_cast<std::vector<E>*>(p))[i]; }
  static const ValueType& type() {
    static const ValueType t{ValueKind::List, "a list", nullptr, &valueType<E>(), &size, &resize, &at};
    return t;
  }
};

// Enums list their names: `static const std::vector<std::string>& enumNames(E*)` found by ADL.
template <class E>
struct ValueTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  // The null pointer only selects the overload by its type, so enumNames must not read through it.
  // It has to return a reference to lasting storage, since the address is kept.
  static const std::vector<std::string>* names() { return &enumNames(static_cast<E*>(nullptr)); }
  // Stores the number without checking it against the list of names.
  static void set(void* p, int v) { *static_cast<E*>(p) = static_cast<E>(v); }
  static int get(const void* p) { return static_cast<int>(*static_cast<const E*>(p)); }
  static const ValueType& type() {
    static const ValueType t = [] {
      ValueType v{ValueKind::Enum, "an enumeration name or number", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &names, &set};
      v.enumGet = &get;
      return v;
    }();
    return t;
  }
};

template <class R>
class RecordBuilder {
 public:
  explicit RecordBuilder(RecordDesc& d) : d_(d) {}
  template <class M>
  RecordBuilder& field(std::string name, M R::*member) {
    // Captures the member pointer, so the same descriptor serves every R. The void* must have been
    // made from an R*, because it is cast straight back.
    d_.fields.push_back({std::move(name), &valueType<M>(), [member](void* o) -> void* { return &(static_cast<R*>(o)->*member); }});
    return *this;
  }

 private:
  RecordDesc& d_;
};

// Records (plain structs in settings) describe themselves: `static void describe(RecordBuilder<R>&)`.
template <class R>
struct ValueTraits<R, std::void_t<decltype(R::describe(std::declval<RecordBuilder<R>&>()))>> {
  // Runs R::describe once, on first use, and keeps the result for the life of the program.
  static const RecordDesc* rec() {
    static const RecordDesc d = [] {
      RecordDesc r;
      RecordBuilder<R> b(r);
      R::describe(b);
      return r;
    }();
    return &d;
  }
  static const ValueType& type() {
    // Stores the address of rec instead of calling it. This lets a record hold a list of its own
    // type: describing that list needs this descriptor, but does not enter the unfinished
    // description again.
    static const ValueType t{ValueKind::Record, "an object of fields", nullptr, nullptr, nullptr, nullptr, nullptr, &rec};
    return t;
  }
};

// ---- Operations ------------------------------------------------------------------------------------

enum class ArgKind { None, Bool, Int, Float, Text, Object, Component };
const char* argKindName(ArgKind k);

// A value for an operation, with kind telling which member is set. Nothing converts between
// members: ofInt(3) leaves f at 0, so an operation taking a float would receive 0, not 3.
struct Arg {
  ArgKind kind = ArgKind::None;
  bool b = false;
  int32_t i = 0;
  float f = 0.f;
  std::string s;
  Ref<SceneObject> object;
  Ref<Component> component;

  static Arg none() { return {}; }
  static Arg ofBool(bool v) { Arg a; a.kind = ArgKind::Bool; a.b = v; return a; }
  static Arg ofInt(int32_t v) { Arg a; a.kind = ArgKind::Int; a.i = v; return a; }
  static Arg ofFloat(float v) { Arg a; a.kind = ArgKind::Float; a.f = v; return a; }
  static Arg ofText(std::string v) { Arg a; a.kind = ArgKind::Text; a.s = std::move(v); return a; }
  static Arg ofObject(SceneObject* o) { Arg a; a.kind = ArgKind::Object; a.object = o; return a; }
  static Arg ofComponent(Component* c) { Arg a; a.kind = ArgKind::Component; a.component = c; return a; }
};

// The call function expects a component of the type that registered the operation and casts to it
// unchecked; callOperation ensures this by finding the operation through the component's own type.
struct OperationDesc {
  std::string name;
  ArgKind arg = ArgKind::None;
  const ComponentType* (*componentType)() = nullptr;  // for ArgKind::Component
  std::function<void(Component&, const Arg&)> call;
};

namespace detail {
// Maps a parameter type, stripped of const and reference, to its ArgKind and to the Arg member it
// is read from. Parameter types without an entry fail to compile.
template <class A>
struct ArgOf;
template <> struct ArgOf<void> { static constexpr ArgKind kind = ArgKind::None; };
template <> struct ArgOf<bool> { static constexpr ArgKind kind = ArgKind::Bool; static bool get(const Arg& a) { return a.b; } };
template <> struct ArgOf<int32_t> { static constexpr ArgKind kind = ArgKind::Int; static int32_t get(const Arg& a) { return a.i; } };
template <> struct ArgOf<float> { static constexpr ArgKind kind = ArgKind::Float; static float get(const Arg& a) { return a.f; } };
template <> struct ArgOf<std::string> { static constexpr ArgKind kind = ArgKind::Text; static const std::string& get(const Arg& a) { return a.s; } };
template <> struct ArgOf<SceneObject*> { static constexpr ArgKind kind = ArgKind::Object; static SceneObject* get(const Arg& a) { return a.object.get(); } };
template <class C>
struct ArgOf<C*> {
  static constexpr ArgKind kind = ArgKind::Component;
  // Yields null when the reference is empty or the component is not a C, so operations taking a
  // component pointer must accept null.
  static C* get(const Arg& a) { return dynamic_cast<C*>(a.component.get()); }
};
}  // namespace detail

// ---- Types -----------------------------------------------------------------------------------------

struct ComponentType {
  std::string name;
  std::type_index cpp;
  // Makes a new component of this type, owned by the caller.
  std::function<std::unique_ptr<Component>()> make;
  std::function<bool(const Component&)> isA;  // the C++ type or derived from it
  std::vector<FieldDesc> settings;
  std::vector<OperationDesc> operations;
  uint32_t index = 0;  // order of registration

  const FieldDesc* findSetting(std::string_view n) const;
  const OperationDesc* findOperation(std::string_view n) const;
};

// Passed to T::describe, which chains setting and op calls on it; each call appends to the
// ComponentType in order.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& t) : t_(t) {}

  template <class M>
  TypeBuilder& setting(std::string name, M T::*member) {
    // The void* must come from a Component*, not a T*. Going back through Component lets the
    // compiler adjust the address when Component is not the first base of T.
    t_.settings.push_back({std::move(name), &valueType<M>(), [member](void* c) -> void* {
                             return &(static_cast<T*>(static_cast<Component*>(c))->*member);
                           }});
    return *this;
  }

  TypeBuilder& op(std::string name, void (T::*fn)()) {
    t_.operations.push_back({std::move(name), ArgKind::None, nullptr, [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  // Deduces the argument kind from the parameter, so a method taking const std::string& or
  // std::string is registered as Text either way.
  template <class A>
  TypeBuilder& op(std::string name, void (T::*fn)(A)) {
    using D = std::remove_cvref_t<A>;
    using AO = detail::ArgOf<D>;
    OperationDesc d{std::move(name), AO::kind, nullptr, [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(AO::get(a)); }};
    // Component pointers also record which type they want, looked up on demand so registration
    // order does not matter. SceneObject* is left out because it has kind Object and no component
    // type.
    if constexpr (std::is_pointer_v<D> && !std::is_same_v<D, SceneObject*>)
      d.componentType = [] { return findComponentType(typeid(std::remove_pointer_t<D>)); };
    t_.operations.push_back(std::move(d));
    return *this;
  }
  // An operation that is not a member function (a lambda over the component).
  TypeBuilder& op(std::string name, ArgKind kind, std::function<void(T&, const Arg&)> f) {
    // The kind is given by hand here, so it must match the Arg member that the lambda reads; the
    // compiler cannot check it.
    t_.operations.push_back({std::move(name), kind, nullptr, [f](Component& c, const Arg& a) { f(static_cast<T&>(c), a); }});
    return *this;
  }

 private:
  ComponentType& t_;
};

// Owns the registered types and finds them by name or C++ type. There is no removal, so a pointer
// or reference to a type stays valid as long as the registry.
class TypeRegistry {
 public:
  static TypeRegistry& global();

  // Registers T under name once; T describes itself with `static void describe(TypeBuilder<T>&)`.
  template <class T>
  const ComponentType& add(std::string name) {
    // Makes repeated registration harmless: a T already known is returned as it is, and the new
    // name is ignored.
    if (auto* t = find(std::type_index(typeid(T)))) return *t;
    auto t = std::make_unique<ComponentType>(ComponentType{std::move(name), typeid(T), [] { return std::make_unique<T>(); },
                                                           [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; },
                                                           {}, {}});
    // The reference is taken before ownership moves into the registry. It stays good because the
    // object itself does not move, and describe then fills in its settings and operations through
    // it.
    ComponentType& ref = *t;
    insert(std::move(t));
    TypeBuilder<T> b(ref);
    T::describe(b);
    return ref;
  }
  const ComponentType* find(std::string_view name) const;
  const ComponentType* find(std::type_index cpp) const;
  template <class T>
  const ComponentType& of() const {
    // T must already be registered, as the result of find is dereferenced without a check.
    return *find(std::type_index(typeid(T)));
  }
  std::vector<const ComponentType*> all() const;

 private:
  void insert(std::unique_ptr<ComponentType> t);
  // Owns the types in registration order; both maps below point into it.
  std::vector<std::unique_ptr<ComponentType>> types_;
  std::unordered_map<std::string, ComponentType*> byName_;
  std::unordered_map<std::type_index, ComponentType*> byCpp_;
};

// Calls an operation with an argument of the kind it declares. Returns false when the name is unknown.
bool callOperation(Component& c, std::string_view operation, const Arg& arg = {});

}  // namespace eng
