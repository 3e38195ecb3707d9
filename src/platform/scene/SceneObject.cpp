/*
 * Keeps an object's place in the hierarchy and its activation in step. An object is listed either
 * in its parent's children or among the scene's roots, and reparenting and reordering edit that
 * list. Activation flows down from setActive or setParent through propagateActive, which reports a
 * change to the scene and then visits the children. Until inScene_ is set, those two record the
 * new state without starting that walk. Lookups by name, path or component type read the same
 * lists.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <iterator>

#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

namespace eng {

SceneObject::SceneObject(Scene& scene, std::string name) : placement_(*this), scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

// A throwing operator new must not return null, so a failed take becomes bad_alloc.
void* SceneObject::operator new(size_t size, std::align_val_t a) {
  if (void* p = heap::take(size, size_t(a))) return p;
  throw std::bad_alloc();
}

void SceneObject::operator delete(void* p, size_t, std::align_val_t) noexcept { heap::give(p); }

Engine& SceneObject::engine() const { return scene_->engine(); }

namespace {

std::vector<SceneObject*>& activationWalk() {
  thread_local std::vector<SceneObject*> walk = [] {
    std::vector<SceneObject*> w;
    w.reserve(512);
    return w;
  }();
  return walk;
}

}  // namespace

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (!inScene_) return;
  bool parentActive = parent_ ? parent_->activeInScene_ : true;
  propagateActive(parentActive);
}

void SceneObject::propagateActive(bool parentActive) {
  bool now = parentActive && activeSelf_ && !destroyed_;
  // The children's state depends on this one, so when it is unchanged the walk can stop here.
  if (now == activeInScene_) return;
  // Runs before the children are counted below, so children built now are activated by this same
  // walk.
  if (now && deferred_) scene_->buildDeferred(*this);
  activeInScene_ = now;
  // Parent first, then children, as the hierarchy reads.
  if (now) scene_->objectActivated(*this);
  else scene_->objectDeactivated(*this);
  // A hook may have reparented or toggled: walk a copy of the children, kept on one list for every level
  // of the walk (each level adds its own after those of the levels above it and takes them off when done),
  // so activating a panel allocates nothing once the list has grown to the widest and deepest walk so far.
  const size_t n = children_.size();
  if (n == 0) return;
  std::vector<SceneObject*>& walk = activationWalk();
  const size_t base = walk.size();
  walk.insert(walk.end(), children_.begin(), children_.end());
  // Trims the shared list on every way out, a throwing hook included, so the level above still
  // finds its own entries from its base.
  struct TakeOff {
    std::vector<SceneObject*>& walk;
    size_t base;
    ~TakeOff() { walk.resize(base); }
  } takeOff{walk, base};
  for (size_t i = 0; i < n; ++i) {
    SceneObject* kid = walk[base + i];  // by index: a deeper level may move the list
    // A kid that a hook moved elsewhere is skipped, as setParent has already updated it. The
    // current activeInScene_ is passed rather than `now`, because a hook may have switched this
    // object back meanwhile.
    if (kid->parent_ == this) kid->propagateActive(activeInScene_);
  }
}

SceneObject& SceneObject::child(long long index) const {
  if (index < 0 || static_cast<size_t>(index) >= children_.size())
    throw ContentFault("object '" + path() + "' has no child " + std::to_string(index) + " (it has " +
                       std::to_string(children_.size()) + ")");
  return *children_[static_cast<size_t>(index)];
}

SceneObject* SceneObject::findChild(std::string_view name) const {
  for (auto* c : children_)
    if (c->name_ == name && !c->destroyed_) return c;
  return nullptr;
}

// Walks one part at a time: ".." goes to the parent, while "." and empty parts stay put, so "A//B"
// equals "A/B" and a leading slash does not mean the root. An empty path gives this object; a
// missing child or a step above a root gives null.
SceneObject* SceneObject::find(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (part == "..") cur = cur->parent_;
    else if (!part.empty() && part != ".") cur = cur->findChild(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<SceneObject*>(cur);
}

namespace {
uint64_t gHierarchyVersion = 0;
}  // namespace

uint64_t SceneObject::hierarchyVersion() { return gHierarchyVersion; }

void SceneObject::detachFromParent() {
  // Counted here and again once setParent has linked the new parent, so a result cached in between
  // is outdated too.
  ++gHierarchyVersion;
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  linkParent(nullptr);
  placement_.parentChanged();
}

bool SceneObject::isDescendantOf(const SceneObject& other) const {
  for (const SceneObject* p = parent_; p; p = p->parent_)
    if (p == &other) return true;
  return false;
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->isDescendantOf(*this)) return;  // would make a cycle
  // The world values must be read before detaching, while the old parent still contributes to
  // them.
  Vec3 wp = placement_.position();
  Quat wr = placement_.rotation();
  Vec3 ws = placement_.lossyScale();
  detachFromParent();
  linkParent(parent);
  ++gHierarchyVersion;
  (parent ? parent->children_ : scene_->roots_).push_back(this);
  if (keepWorld) {
    placement_.setPosition(wp);
    placement_.setRotation(wr);
    Vec3 ps = parent ? parent->placement().lossyScale() : kVecOne;
    Vec3 s;
    // Divides out the new parent's scale per axis: world 2 under a parent of 4 gives local 0.5. A
    // zero parent axis cannot be divided out, so the world value is kept as the local one.
    for (int i = 0; i < 3; ++i) s[i] = ps[i] != 0.f ? ws[i] / ps[i] : ws[i];
    placement_.setLocalScale(s);
  }
  if (inScene_) propagateActive(parent ? parent->activeInScene_ : true);
}

// The index counts positions after this object is taken out: in A, B, C, moving A to 1 gives B, A,
// C. An index past the end puts it last.
void SceneObject::setSiblingIndex(size_t index) {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  index = std::min(index, list.size());
  list.insert(list.begin() + static_cast<long>(index), this);
}

size_t SceneObject::siblingIndex() const {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  return static_cast<size_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

std::string SceneObject::path() const {
  if (!parent_) return name_;
  return parent_->path() + "/" + name_;
}

Component* SceneObject::get(const ComponentType& type) const {
  for (auto& c : components_)
    if (type.isA(*c)) return c.get();
  return nullptr;
}

void SceneObject::reserveComponents(size_t n) { components_.reserve(n); }

Component& SceneObject::add(const ComponentType& type) { return scene_->addComponent(*this, type); }

}  // namespace eng
