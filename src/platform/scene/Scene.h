// The scene: owns every object, runs the lifecycle hooks, defers destruction and reloads.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

class Engine;
class ObjectTemplate;

class Scene {
 public:
  explicit Scene(Engine& engine);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return *engine_; }

  // A new object, active, at the origin. With a parent it is placed at the parent's origin.
  SceneObject& create(std::string name, SceneObject* parent = nullptr);
  // Marks the object and its subtree; it is removed at the end of the frame.
  void destroy(SceneObject& object, float delay = 0.f);
  void destroy(Ref<SceneObject> object, float delay = 0.f);

  template <class T>
  T& addComponent(SceneObject& object) {
    return static_cast<T&>(addComponent(object, TypeRegistry::global().of<T>()));
  }
  Component& addComponent(SceneObject& object, const ComponentType& type);

  // Spawns a deep copy of a template at a world position and rotation, optionally under a parent.
  SceneObject* spawn(const ObjectTemplate& templ, const Vec3& position, const Quat& rotation, SceneObject* parent = nullptr);

  // "A/B/C" from the scene root.
  SceneObject* find(std::string_view path) const;
  const PooledVector<SceneObject*>& roots() const { return roots_; }
  template <class T>
  T* findComponent() const {
    for (auto* c : components_)
      if (auto* p = dynamic_cast<T*>(c); p && !c->object().destroyed()) return p;
    return nullptr;
  }
  Component* findComponent(const ComponentType& type) const;
  const std::vector<Component*>& components() const { return components_; }
  // Changes whenever components() gains or loses a component: lets callers cache what they look up in it.
  uint64_t componentsVersion() const { return componentsVersion_; }
  // Changes whenever components() gains components before others it already held (a deferred build takes
  // its place in creation order): a cache that takes only what came after its last look must look again.
  uint64_t componentsInsertedVersion() const { return componentsInserted_; }
  size_t objectCount() const { return objects_; }

  // ---- driven by the engine's frame ----
  // Objects built while staging (the loader) get no hooks until integrate() brings their subtree in:
  // creation and activation hooks for what is active, in tree order.
  void beginStaging() { ++staging_; }
  void endStaging() { --staging_; }
  bool staging() const { return staging_ > 0; }
  void integrate(SceneObject& root) {
    SceneObject* one = &root;
    integrate(&one, 1);
  }
  void integrate(const std::vector<SceneObject*>& roots);
  void integrate(SceneObject* const* roots, size_t count);
  // True when any component started.
  bool runStarts();
  void runFrame(float dt);
  void runPhysicsStep(float dt);
  void runQuit();
  void flushDestroyed();
  // Destroys every object now (hooks run); used by reload and shutdown.
  void clear();

  // Called from the activation of an object.
  void objectActivated(SceneObject& o);
  void objectDeactivated(SceneObject& o);
  // Called when a component is added to an object that is already in the scene.
  void componentAdded(Component& c);
  // Brings the component's place in the frame and physics-step hook lists in line with whether it is
  // started and live now; called whenever either may have changed.
  void syncHookLists(Component& c);

  // Template spawning is provided by the scene loader.
  using Spawner = std::function<SceneObject*(Scene&, const ObjectTemplate&, SceneObject* parent)>;
  static void setSpawner(Spawner s);

  // Deferred children: an object the loader leaves without its children (a level) has them built when it
  // first becomes active, by the deferred builder, before its activation hooks. Their components take the
  // creation order they would have had if built with the object: defer() keeps a span of the sequence right
  // after the object's own components, and the build draws from it. So hooks, starts and frames run in the
  // same order as if everything had been built at load.
  using DeferredBuilder = std::function<void(Scene&, SceneObject& object, const std::shared_ptr<const void>& what)>;
  static void setDeferredBuilder(DeferredBuilder b);
  static bool hasDeferredBuilder();
  static constexpr uint64_t kDeferredSpan = uint64_t(1) << 20;  // components a deferred build may make in order
  void defer(SceneObject& object, std::shared_ptr<const void> what);
  // Builds the object's deferred children now, if it has any; they join the scene inactive. With a builder
  // of its own (the validator's loader) instead of the installed one.
  void buildDeferred(SceneObject& object);
  void buildDeferred(SceneObject& object, const DeferredBuilder& builder);
  bool buildingDeferred() const { return seqNext_ != 0; }

 private:
  friend class SceneObject;
  void createHooks(Component& c);
  void destroyHooks(SceneObject& o);
  void removeDead(std::vector<Component*>& dead);
  void deleteObject(SceneObject* o, bool detach);
  // What clear() learns while it marks the whole scene, for the walk of destroy hooks right after: per root
  // (those it listed, in order), the objects with hooks in tree order and the count of components. It holds
  // while no object, component or link has come or gone since.
  struct Premark {
    bool valid = false;
    uint64_t hierarchy = 0, components = 0;
    size_t objects = 0;
    std::vector<SceneObject*> roots, hooked;
    std::vector<size_t> hookedEnd, counts;
  };
  Premark premark_;
  void premarkTree(SceneObject& o, size_t& count);
  bool premarkHolds() const;
  void bumpComponents();

  Engine* engine_;
  PooledVector<SceneObject*> roots_;
  std::vector<Component*> components_;  // creation order; compacted at flush
  // The started, live components that may have each per-frame hook, in creation order, kept up to date as
  // components start, objects activate or deactivate, components are enabled or disabled and go: a frame
  // walks only what is live, however much of the scene is switched off.
  struct HookList {
    std::vector<std::pair<uint64_t, Component*>> items;  // (creation order, component), sorted
    uint64_t changes = 0;  // counts insertions and removals, so a walk can find its place again
  };
  static void insertHook(HookList& list, Component& c);
  static void eraseHook(HookList& list, Component& c);
  template <class Call>
  void walkHooks(HookList& list, Call call);
  HookList frameList_, stepList_;
  // Types found to lack a hook (a component of the type ran the base one): their later components are
  // never listed for it, since every component of a type is of the same class.
  enum : uint8_t { kNoFrameHook = 1, kNoStepHook = 2 };
  // By the type's registration index; the type itself is kept to tell types of another registry apart.
  std::vector<std::pair<const ComponentType*, uint8_t>> hookless_;
  uint8_t knownHookless(const ComponentType& type) const {
    return type.index < hookless_.size() && hookless_[type.index].first == &type ? hookless_[type.index].second : 0;
  }
  void learnHookless(const ComponentType& type, uint8_t flag);
  std::vector<Component*> pendingStart_;
  std::vector<Ref<SceneObject>> pendingDestroy_;
  size_t objects_ = 0;
  int staging_ = 0;
  uint64_t seqNext_ = 0, seqEnd_ = 0;  // while a deferred build runs: the span its components are numbered from
  bool seqOverflow_ = false;           // the build made more components than its span holds
  uint64_t componentsInserted_ = 0;
  uint64_t componentsVersion_ = 0;
  // Lists the frame's work needs for a moment, kept so that steady frames allocate nothing.
  std::vector<Component*> scratchStarts_, scratchKeep_, scratchDead_;
  std::vector<SceneObject*> scratchObjects_, scratchDoomed_;
  std::vector<Ref<SceneObject>> scratchRefs_, scratchRoots_;
  std::vector<SceneObject*> scratchIntegrated_;
  std::vector<Ref<SceneObject>> scratchIntegratedRefs_;
};

// Adds a component of type T.
template <class T>
T& SceneObject::add() {
  return scene_->addComponent<T>(*this);
}

}  // namespace eng
