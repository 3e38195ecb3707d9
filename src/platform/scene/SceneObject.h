// A scene object: name, tag, active flag, placement, ordered children and components.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/RecyclingHeap.h"
#include "platform/scene/Component.h"
#include "platform/scene/Placement.h"

namespace eng {

class Component;
class Scene;
class Engine;
struct ComponentType;

class alignas(64) SceneObject : public Handled {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject() override;

  // Objects live in a pool of their own size and alignment.
  static void* operator new(size_t size, std::align_val_t a);
  static void operator delete(void* p, size_t size, std::align_val_t a) noexcept;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  // Active in the scene: itself and every ancestor active.
  bool activeInScene() const { return activeInScene_; }
  void setActive(bool active);

  // Marked for destruction; removed at the end of the frame.
  bool destroyed() const { return destroyed_; }

  Placement& placement() { return placement_; }
  const Placement& placement() const { return placement_; }

  SceneObject* parent() const { return parent_; }
  const PooledVector<SceneObject*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  // Its children are still to be made, at its first activation (a lazy include: Scene::defer).
  bool childrenDeferred() const { return bool(deferred_); }
  // Room for what a builder knows is coming.
  void reserveChildren(size_t n) { children_.reserve(n); }
  void reserveComponents(size_t n);
  // Checked: a missing child is a content fault.
  SceneObject& child(long long index) const;
  SceneObject* findChild(std::string_view name) const;
  // Relative path "A/B" below this object.
  SceneObject* find(std::string_view path) const;
  // Reparent; keepWorld keeps the world placement. nullptr moves it to the scene root.
  void setParent(SceneObject* parent, bool keepWorld = true);
  void setSiblingIndex(size_t index);
  size_t siblingIndex() const;
  bool isDescendantOf(const SceneObject& other) const;

  std::string path() const;

  // Changes whenever any object anywhere is reparented or leaves its parent: lets callers cache what they
  // find by walking up the hierarchy.
  static uint64_t hierarchyVersion();

  const PooledVector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* p = castByType<T>(*c)) return p;
    return nullptr;
  }
  template <class T>
  T* getInChildren(bool includeInactive = false) const;
  template <class T>
  void getAllInChildren(std::vector<T*>& out, bool includeInactive = true) const;
  template <class T>
  T* getInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (auto* p = o->get<T>()) return p;
    return nullptr;
  }
  Component* get(const ComponentType& type) const;
  template <class T>
  T& add();
  Component& add(const ComponentType& type);

  Scene& scene() const { return *scene_; }
  Engine& engine() const;

 private:
  friend class Scene;
  void propagateActive(bool parentActive);
  void detachFromParent();
  void markDestroyed() { destroyed_ = true; }
  void linkParent(SceneObject* parent) { parent_ = parent; }

  // What a tween moving it reads and writes when it cannot write the placement's slot alone (flags, parent
  // link, the placement) starts in its first cache line.
  std::shared_ptr<const void> deferred_;  // children still to build at the first activation (Scene::defer)
  uint64_t deferredSeq_ = 0;              // the first of the creation order numbers kept for them
  bool activeSelf_ = true;
  bool activeInScene_ = false;
  bool destroyed_ = false;
  bool inScene_ = false;  // the scene has finished creating it (hooks may run)
  bool hooked_ = false;   // one of its components has had its creation hooks (so its destruction has hooks)
  SceneObject* parent_ = nullptr;
  Placement placement_;
  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  PooledVector<SceneObject*> children_;
  PooledVector<std::unique_ptr<Component>> components_;
};

template <class T>
T* SceneObject::getInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInScene_) return nullptr;
  if (auto* p = get<T>()) return p;
  for (auto* c : children_)
    if (auto* p = c->getInChildren<T>(includeInactive)) return p;
  return nullptr;
}

template <class T>
void SceneObject::getAllInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInScene_) return;
  for (auto& c : components_)
    if (auto* p = castByType<T>(*c)) out.push_back(p);
  for (auto* c : children_) c->getAllInChildren<T>(out, includeInactive);
}

}  // namespace eng
