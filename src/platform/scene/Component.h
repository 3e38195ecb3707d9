// The small base of every component. The engine drives the hooks; a component overrides only those it needs.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/RecyclingHeap.h"

namespace eng {

class SceneObject;
class Placement;
class Scene;
class Engine;
class DiagLog;
class Rng;
class Routine;
struct ComponentType;

class Component : public Handled {
 public:
  Component() = default;
  ~Component() override;

  // Components live in recycled blocks (sized by their concrete type), over-aligned ones too.
  static void* operator new(size_t size) { return operator new(size, std::align_val_t(16)); }
  static void operator delete(void* p) noexcept { heap::give(p); }
  static void* operator new(size_t size, std::align_val_t a) {
    if (void* p = heap::take(size, size_t(a))) return p;
    throw std::bad_alloc();
  }
  static void operator delete(void* p, std::align_val_t) noexcept { heap::give(p); }

  SceneObject& object() const { return *object_; }
  Placement& placement() const;
  Scene& scene() const;
  Engine& engine() const;
  const ComponentType& type() const { return *type_; }
  bool hasType() const { return type_ != nullptr; }
  const std::string& typeName() const;

  // A disabled component gets no frame, step or event hooks. Enabling and disabling a live component runs
  // onActivate / onDeactivate, as activating its object does.
  bool enabled() const { return enabled_; }
  // Grows with each component made: the scene's components() list is in this order.
  uint64_t creationOrder() const { return seq_; }
  void setEnabled(bool on);
  // Its object is active in the scene, it is enabled and not marked for destruction.
  bool live() const;

  virtual void onCreate() {}
  virtual void onActivate() {}
  virtual void onDeactivate() {}
  virtual void onStart() {}
  // The base versions do nothing and note that this component has no such hook, so the scene stops calling
  // it (most components have neither). An override must not call them.
  virtual void onFrame(float /*dt*/) { noFrameHook_ = true; }
  virtual void onPhysicsStep(float /*dt*/) { noStepHook_ = true; }
  virtual void onContact(SceneObject& /*other*/) {}
  virtual void onTriggerEnter(SceneObject& /*other*/) {}
  virtual void onQuit() {}
  virtual void onDestroy() {}

  // Delayed calls of this component's own operations by name (a name it lacks does nothing).
  void invoke(std::string_view operation, float delay);
  void invokeRepeating(std::string_view operation, float firstDelay, float interval);
  void cancelInvoke(std::string_view operation);
  void cancelInvoke();
  bool isInvoking(std::string_view operation) const;
  // A routine owned by this component: ends with it.
  void startRoutine(Routine routine);
  void stopRoutines();

  DiagLog& log() const;
  Rng& rng() const;

 private:
  friend class Scene;
  friend class SceneObject;
  SceneObject* object_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool activeHooked_ = false;  // onActivate ran since the last deactivation
  bool pendingStart_ = false;
  bool noFrameHook_ = false;  // the type does not override onFrame
  bool noStepHook_ = false;   // nor onPhysicsStep
  bool inFrameList_ = false;  // in the scene's list of live components with a frame hook
  bool inStepList_ = false;   // or a physics-step hook
  uint32_t typeIndex_ = 0;    // its type's registration index
  uint64_t seq_ = 0;          // creation order in its scene: the order the hooks run in

  template <class C>
  friend C* castByType(Component& c);
};

// The component as a C when its type is C or derives from it. Every component of one registered type has the
// same C++ type, so the cast is tried once per type and its answer remembered, a miss as a miss and a hit as
// where the C lies from the component (the same for every component of that type): a walk over a whole
// scene asks cheaply.
inline constexpr uint32_t kCastCacheTypes = 512;  // registered types beyond it are cast every time

template <class C>
C* castByType(Component& c) {
  if (!c.hasType()) return dynamic_cast<C*>(&c);
  // By type index. A fixed table, so play never grows it.
  struct Known {
    int8_t state = 0;  // 0 not asked yet, 1 not a C, 2 a C at `offset`
    int32_t offset = 0;
  };
  static Known known[kCastCacheTypes];
  const uint32_t i = c.typeIndex_;
  if (i >= kCastCacheTypes) return dynamic_cast<C*>(&c);
  Known& k = known[i];
  if (k.state == 0) {
    C* p = dynamic_cast<C*>(&c);
    k.offset = p ? int32_t(reinterpret_cast<char*>(p) - reinterpret_cast<char*>(&c)) : 0;
    k.state = p ? 2 : 1;
    return p;
  }
  return k.state == 2 ? reinterpret_cast<C*>(reinterpret_cast<char*>(&c) + k.offset) : nullptr;
}

}  // namespace eng
