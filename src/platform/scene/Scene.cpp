#include "platform/scene/Scene.h"

#include <algorithm>

#include "platform/core/Scratch.h"
#include "platform/engine/Engine.h"
#include "platform/scene/FaultBoundary.h"
#include "platform/time/Scheduler.h"

namespace eng {

namespace {
// One sequence across scenes, so a version never repeats when a scene is replaced.
uint64_t gComponentsVersion = 0;
uint64_t gComponentSeq = 0;  // likewise: creation order is never reused
uint64_t gComponentsInserted = 0;  // and a version of insertions among them
}  // namespace

void Scene::bumpComponents() { componentsVersion_ = ++gComponentsVersion; }

namespace {
Scene::Spawner& spawner() {
  static Scene::Spawner s;
  return s;
}
void collect(SceneObject& o, std::vector<SceneObject*>& out) {
  out.push_back(&o);
  for (auto* c : o.children()) collect(*c, out);
}
}  // namespace

void Scene::setSpawner(Spawner s) { spawner() = std::move(s); }

namespace {
Scene::DeferredBuilder& deferredBuilder() {
  static Scene::DeferredBuilder b;
  return b;
}
}  // namespace

void Scene::setDeferredBuilder(DeferredBuilder b) { deferredBuilder() = std::move(b); }
bool Scene::hasDeferredBuilder() { return bool(deferredBuilder()); }

void Scene::defer(SceneObject& object, std::shared_ptr<const void> what) {
  object.deferred_ = std::move(what);
  object.deferredSeq_ = gComponentSeq + 1;
  gComponentSeq += kDeferredSpan;
}

void Scene::buildDeferred(SceneObject& object) { buildDeferred(object, deferredBuilder()); }

void Scene::buildDeferred(SceneObject& object, const DeferredBuilder& builder) {
  if (!object.deferred_) return;
  std::shared_ptr<const void> what = std::move(object.deferred_);
  object.deferred_.reset();
  if (!builder) return;
  const uint64_t next = seqNext_, end = seqEnd_;
  seqNext_ = object.deferredSeq_;
  seqEnd_ = object.deferredSeq_ + kDeferredSpan;
  const size_t before = object.children_.size();
  const size_t tail = components_.size();
  // Whether the build ends or throws, what it made takes its place: components() in creation order (what
  // removes the dead relies on it) and the children in the scene, off until their object comes on.
  auto settle = [&] {
    endStaging();
    const bool overflowed = seqOverflow_;
    seqOverflow_ = false;
    seqNext_ = next;
    seqEnd_ = end;
    auto bySeq = [](const Component* a, const Component* b) { return a->seq_ < b->seq_; };
    if (overflowed) {
      engine_->log().error("a deferred build made more than " + std::to_string(kDeferredSpan) + " components; the later ones run last");
      std::stable_sort(components_.begin(), components_.end(), bySeq);
      componentsInserted_ = ++gComponentsInserted;
    } else if (components_.size() > tail) {
      auto at = std::upper_bound(components_.begin(), components_.begin() + tail, components_[tail],
                                 [&](const Component* c, const Component* d) { return bySeq(c, d); });
      if (at != components_.begin() + tail) componentsInserted_ = ++gComponentsInserted;
      std::rotate(at, components_.begin() + tail, components_.end());
    }
    if (components_.size() != tail) bumpComponents();
    if (object.inScene_ && object.children_.size() > before) integrate(object.children_.data() + before, object.children_.size() - before);
  };
  beginStaging();
  try {
    builder(*this, object, what);
  } catch (...) {
    settle();
    throw;
  }
  settle();
}

Scene::Scene(Engine& engine) : engine_(&engine) {
  // The lists that starts and destruction pass around among themselves have room for a panel or an effect
  // from the start, whichever of them holds the pending ones at the moment (after a load the big one may
  // have moved on), so objects coming and going in play take no memory.
  for (auto* list : {&pendingStart_, &scratchStarts_, &scratchKeep_, &scratchDead_}) list->reserve(256);
  for (auto* list : {&scratchObjects_, &scratchDoomed_, &scratchIntegrated_}) list->reserve(256);
  for (auto* list : {&pendingDestroy_, &scratchRefs_, &scratchRoots_, &scratchIntegratedRefs_}) list->reserve(256);
}

Scene::~Scene() {
  // No hooks at teardown of the engine: just free the memory.
  PooledVector<SceneObject*> roots;
  roots.swap(roots_);
  for (auto* r : roots) deleteObject(r, false);
}

SceneObject& Scene::create(std::string name, SceneObject* parent) {
  auto* o = new SceneObject(*this, std::move(name));
  ++objects_;
  o->linkParent(parent);
  (parent ? parent->children_ : roots_).push_back(o);
  if (!staging()) {
    o->inScene_ = true;
    o->activeInScene_ = o->activeSelf_ && (!parent || parent->activeInScene_);
  } else if (parent && parent->inScene_) {
    // Staged under a live parent (a spawn): integrate() brings it in.
  }
  return *o;
}

Component& Scene::addComponent(SceneObject& object, const ComponentType& type) {
  std::unique_ptr<Component> c = type.make();
  c->object_ = &object;
  c->type_ = &type;
  c->typeIndex_ = type.index;
  Component& ref = *c;
  object.components_.push_back(std::move(c));
  // A deferred build numbers its components from the span kept for it, while it lasts.
  if (seqNext_ && seqNext_ < seqEnd_) {
    ref.seq_ = seqNext_++;
  } else {
    ref.seq_ = ++gComponentSeq;
    if (seqNext_) seqOverflow_ = true;
  }
  if (const uint8_t known = knownHookless(type)) {
    ref.noFrameHook_ = known & kNoFrameHook;
    ref.noStepHook_ = known & kNoStepHook;
  }
  components_.push_back(&ref);  // a deferred build moves its own to their place in the order when it ends
  bumpComponents();
  if (object.inScene_ && object.activeInScene_ && !object.destroyed_) createHooks(ref);
  return ref;
}

void Scene::componentAdded(Component& c) {
  if (c.object().inScene_ && c.object().activeInScene_ && !c.created_) createHooks(c);
}

void Scene::createHooks(Component& c) {
  DiagLog& log = engine_->log();
  c.created_ = true;
  c.object_->hooked_ = true;
  c.pendingStart_ = true;
  pendingStart_.push_back(&c);
  guarded(log, &c, "onCreate", [&] { c.onCreate(); });
  if (c.enabled_ && c.object_->activeInScene_ && !c.object_->destroyed_ && !c.activeHooked_) {
    c.activeHooked_ = true;
    guarded(log, &c, "onActivate", [&] { c.onActivate(); });
  }
}

void Scene::objectActivated(SceneObject& o) {
  DiagLog& log = engine_->log();
  for (auto& c : o.components_) syncHookLists(*c);
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (!o.activeInScene_ || o.destroyed_) return;  // a hook turned it off again
    if (!c.created_) {
      createHooks(c);
    } else if (!c.activeHooked_ && c.enabled_) {
      c.activeHooked_ = true;
      guarded(log, &c, "onActivate", [&] { c.onActivate(); });
    }
  }
}

void Scene::objectDeactivated(SceneObject& o) {
  DiagLog& log = engine_->log();
  for (auto& c : o.components_) syncHookLists(*c);
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.created_ && c.activeHooked_) {
      c.activeHooked_ = false;
      guarded(log, &c, "onDeactivate", [&] { c.onDeactivate(); });
    }
  }
}

void Scene::integrate(const std::vector<SceneObject*>& roots) { integrate(roots.data(), roots.size()); }

void Scene::integrate(SceneObject* const* roots, size_t count) {
  Scratch<SceneObject*> taken(scratchIntegrated_);
  std::vector<SceneObject*>& objs = *taken;
  for (size_t i = 0; i < count; ++i) collect(*roots[i], objs);
  for (auto* o : objs) {
    o->inScene_ = true;
    bool parentActive = o->parent_ ? o->parent_->activeInScene_ : true;
    o->activeInScene_ = parentActive && o->activeSelf_ && !o->destroyed_;
  }
  // Hooks may spawn, toggle or destroy: check each object's components as they come. Those of an object
  // that is not active are not touched (its activation creates them), nor are those a hook added (their
  // addition created them). So only what is active now is listed: an object a hook activates later has its
  // components created by that activation (a level's scene holds thousands of objects, a few hundred active).
  Scratch<Ref<SceneObject>> takenRefs(scratchIntegratedRefs_);
  std::vector<Ref<SceneObject>>& refs = *takenRefs;
  for (auto* o : objs)
    if (o->activeInScene_) refs.emplace_back(o);
  for (auto& ref : refs) {
    SceneObject* o = ref.get();
    if (!o) continue;
    for (size_t i = 0; i < o->components_.size() && o->activeInScene_ && !o->destroyed_; ++i) {
      Component* c = o->components_[i].get();
      if (!c->created_) createHooks(*c);
    }
  }
}

SceneObject* Scene::spawn(const ObjectTemplate& templ, const Vec3& position, const Quat& rotation, SceneObject* parent) {
  if (!spawner()) {
    engine_->log().error("spawn: no template loader is installed");
    return nullptr;
  }
  beginStaging();
  SceneObject* o = nullptr;
  try {
    o = spawner()(*this, templ, parent);
  } catch (...) {
    endStaging();
    throw;
  }
  endStaging();
  if (!o) return nullptr;
  o->placement().setPosition(position);
  o->placement().setRotation(rotation);
  if (!parent || parent->inScene_) integrate(*o);
  return o;
}

void Scene::destroy(Ref<SceneObject> object, float delay) {
  if (SceneObject* o = object.get()) destroy(*o, delay);
}

void Scene::destroy(SceneObject& object, float delay) {
  if (object.destroyed_) return;
  if (delay > 0.f) {
    Ref<SceneObject> ref(&object);
    engine_->scheduler().after(delay, [this, ref] { destroy(ref); }, &object);
    return;
  }
  Scratch<SceneObject*> objs(scratchObjects_);
  collect(object, *objs);
  for (auto* o : *objs) o->markDestroyed();
  pendingDestroy_.emplace_back(&object);
}

SceneObject* Scene::find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto* r : roots_) {
    if (r->name_ != first || r->destroyed_) continue;
    if (slash == std::string_view::npos) return r;
    if (auto* found = r->find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

Component* Scene::findComponent(const ComponentType& type) const {
  for (auto* c : components_)
    if (type.isA(*c) && !c->object().destroyed()) return c;
  return nullptr;
}

bool Scene::runStarts() {
  if (pendingStart_.empty()) return false;
  bool started = false;
  Scratch<Component*> taken(scratchStarts_);
  std::vector<Component*>& batch = *taken;
  batch.swap(pendingStart_);
  Scratch<Component*> kept(scratchKeep_);
  std::vector<Component*>& keep = *kept;
  for (size_t i = 0; i < batch.size(); ++i) {
    Component* c = batch[i];
    if (!c->pendingStart_) continue;
    if (!c->live()) {
      keep.push_back(c);  // starts when its object becomes active
      continue;
    }
    c->pendingStart_ = false;
    c->started_ = true;
    started = true;
    guarded(engine_->log(), c, "onStart", [&] { c->onStart(); });
    syncHookLists(*c);
  }
  // Components created during these hooks wait for the next pass.
  keep.insert(keep.end(), pendingStart_.begin(), pendingStart_.end());
  pendingStart_.swap(keep);
  return started;
}

void Scene::insertHook(HookList& list, Component& c) {
  auto& items = list.items;
  if (items.empty() || items.back().first < c.seq_) {
    items.emplace_back(c.seq_, &c);  // the usual case: components start in creation order
  } else {
    auto at = std::lower_bound(items.begin(), items.end(), c.seq_, [](const auto& e, uint64_t seq) { return e.first < seq; });
    items.insert(at, {c.seq_, &c});
  }
  ++list.changes;
}

void Scene::eraseHook(HookList& list, Component& c) {
  auto& items = list.items;
  auto at = std::lower_bound(items.begin(), items.end(), c.seq_, [](const auto& e, uint64_t seq) { return e.first < seq; });
  if (at != items.end() && at->second == &c) items.erase(at);
  ++list.changes;
}

void Scene::syncHookLists(Component& c) {
  const bool live = c.started_ && c.live();
  const bool frame = live && !c.noFrameHook_;
  const bool step = live && !c.noStepHook_;
  if (frame != c.inFrameList_) {
    c.inFrameList_ = frame;
    frame ? insertHook(frameList_, c) : eraseHook(frameList_, c);
  }
  if (step != c.inStepList_) {
    c.inStepList_ = step;
    step ? insertHook(stepList_, c) : eraseHook(stepList_, c);
  }
}

// In creation order over what is live as each call comes: a hook may switch others on or off, start none
// (only runStarts does) and destroy some, which stay listed but not live until the flush.
template <class Call>
void Scene::walkHooks(HookList& list, Call call) {
  size_t k = 0;
  while (k < list.items.size()) {
    const auto [seq, c] = list.items[k];
    const uint64_t changes = list.changes;
    if (c->live()) call(*c);
    if (list.changes == changes) {
      ++k;
    } else {
      k = static_cast<size_t>(std::upper_bound(list.items.begin(), list.items.end(), seq,
                                               [](uint64_t s, const auto& e) { return s < e.first; }) -
                              list.items.begin());
    }
  }
}

void Scene::learnHookless(const ComponentType& type, uint8_t flag) {
  if (hookless_.size() <= type.index) hookless_.resize(type.index + 1, {nullptr, 0});
  auto& known = hookless_[type.index];
  if (known.first != &type) known = {&type, 0};
  known.second |= flag;
}

void Scene::runFrame(float dt) {
  DiagLog& log = engine_->log();
  walkHooks(frameList_, [&](Component& c) {
    guarded(log, &c, "onFrame", [&] { c.onFrame(dt); });
    if (c.noFrameHook_) {  // the base hook: this one has none, nor has any of its type
      learnHookless(*c.type_, kNoFrameHook);
      syncHookLists(c);
    }
  });
}

void Scene::runPhysicsStep(float dt) {
  DiagLog& log = engine_->log();
  walkHooks(stepList_, [&](Component& c) {
    guarded(log, &c, "onPhysicsStep", [&] { c.onPhysicsStep(dt); });
    if (c.noStepHook_) {
      learnHookless(*c.type_, kNoStepHook);
      syncHookLists(c);
    }
  });
}

void Scene::runQuit() {
  DiagLog& log = engine_->log();
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c->created_ && !c->object().destroyed()) guarded(log, c, "onQuit", [&] { c->onQuit(); });
  }
}

void Scene::flushDestroyed() {
  // onDestroy hooks may destroy more; go until nothing is pending.
  for (int round = 0; !pendingDestroy_.empty() && round < 64; ++round) {
    Scratch<Ref<SceneObject>> taken(scratchRefs_);
    std::vector<Ref<SceneObject>>& batch = *taken;
    batch.swap(pendingDestroy_);
    Scratch<SceneObject*> doomedList(scratchDoomed_);
    std::vector<SceneObject*>& doomed = *doomedList;
    for (auto& ref : batch)
      if (SceneObject* o = ref.get()) doomed.push_back(o);
    // An object destroyed before its parent in the same frame goes with the parent's tree: listed on its own
    // as well, its hooks would run twice. Only a doomed ancestor can be listed, and the whole tree under one
    // is marked, so the walk up stops at the first live one. The topmost doomed ancestor always stays listed,
    // so the search finds it while the list is being compacted.
    std::erase_if(doomed, [&](const SceneObject* o) {
      for (const SceneObject* up = o->parent_; up && up->destroyed_; up = up->parent_)
        if (std::find(doomed.begin(), doomed.end(), up) != doomed.end()) return true;
      return false;
    });
    Scratch<SceneObject*> objs(scratchObjects_);
    // Hooks first, children before parents. An object none of whose components was ever created has none to
    // run. The walk counts the components of the doomed trees as well: while the hooks neither add components
    // nor move objects, that is the count the trees hold after them.
    const uint64_t componentsBefore = componentsVersion_;
    const uint64_t hierarchyBefore = SceneObject::hierarchyVersion();
    size_t counted = 0;
    // After clear() marked the scene, its lists stand for the trees' walks while nothing has changed.
    const bool premarked = premark_.valid && doomed == premark_.roots;
    premark_.valid = false;
    for (size_t r = 0; r < doomed.size(); ++r) {
      if (premarked && premarkHolds()) {
        for (size_t i = premark_.hookedEnd[r], first = r ? premark_.hookedEnd[r - 1] : 0; i-- > first;)
          destroyHooks(*premark_.hooked[i]);
        counted += premark_.counts[r];
        continue;
      }
      objs->clear();
      collect(*doomed[r], *objs);
      for (auto it = objs->rbegin(); it != objs->rend(); ++it) {
        SceneObject* o = *it;
        if (o->hooked_) destroyHooks(*o);
        counted += o->components_.size();
      }
    }
    const bool settled = componentsVersion_ == componentsBefore && SceneObject::hierarchyVersion() == hierarchyBefore;
    const bool allRoots = std::all_of(doomed.begin(), doomed.end(), [](const SceneObject* o) { return o->parent_ == nullptr; });
    Scratch<Component*> deadList(scratchDead_);
    std::vector<Component*>& dead = *deadList;
    Scratch<Ref<SceneObject>> rootList(scratchRoots_);
    std::vector<Ref<SceneObject>>& roots = *rootList;
    for (auto* root : doomed) roots.emplace_back(root);
    // The whole scene going (a reload): the doomed are distinct scene roots, so their trees hold every
    // component once, and nothing is left to sort out.
    bool whole = settled && allRoots && counted == components_.size();
    if (!whole) {
      for (auto* root : doomed) {
        objs->clear();
        collect(*root, *objs);
        for (auto* o : *objs)
          for (auto& c : o->components_) dead.push_back(c.get());
      }
      whole = dead.size() == components_.size() && allRoots;
    }
    if (whole) {
      components_.clear();
      for (HookList* list : {&frameList_, &stepList_}) {
        list->items.clear();
        ++list->changes;
      }
      pendingStart_.clear();
      dead.clear();
    }
    removeDead(dead);
    for (auto& ref : roots)
      if (SceneObject* o = ref.get()) {
        o->detachFromParent();
        deleteObject(o, false);
      }
  }
}

// Takes the dead components out of the scene's lists (and of those waiting to start).
void Scene::removeDead(std::vector<Component*>& dead) {
  // In creation order, the order of components_: the dead are taken out in one pass from the first of
  // them, comparing pointers only, so a few dead in a large scene cost little.
  std::sort(dead.begin(), dead.end(), [](const Component* a, const Component* b) { return a->seq_ < b->seq_; });
  dead.erase(std::unique(dead.begin(), dead.end()), dead.end());
  if (!dead.empty()) {
    auto first = std::lower_bound(components_.begin(), components_.end(), dead.front()->seq_,
                                  [](const Component* c, uint64_t seq) { return c->seq_ < seq; });
    size_t kept = static_cast<size_t>(first - components_.begin());
    size_t next = 0;
    bool listed = false;
    for (size_t i = kept; i < components_.size(); ++i) {
      Component* c = components_[i];
      if (next < dead.size() && c == dead[next]) {
        ++next;
        listed = listed || c->inFrameList_ || c->inStepList_;
        c->inFrameList_ = c->inStepList_ = false;
        continue;
      }
      components_[kept++] = c;
    }
    components_.resize(kept);
    // The hook lists lose their dead in one pass each too.
    if (listed) {
      std::erase_if(frameList_.items, [](const auto& e) { return !e.second->inFrameList_; });
      std::erase_if(stepList_.items, [](const auto& e) { return !e.second->inStepList_; });
      ++frameList_.changes;
      ++stepList_.changes;
    }
  }
  bumpComponents();
  if (!pendingStart_.empty()) {
    std::sort(dead.begin(), dead.end());
    auto isDead = [&](Component* c) { return std::binary_search(dead.begin(), dead.end(), c); };
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), isDead), pendingStart_.end());
  }
}

void Scene::destroyHooks(SceneObject& o) {
  DiagLog& log = engine_->log();
  for (auto& c : o.components_) {
    if (c->created_ && c->activeHooked_) {
      c->activeHooked_ = false;
      guarded(log, c.get(), "onDeactivate", [&] { c->onDeactivate(); });
    }
    if (c->created_) guarded(log, c.get(), "onDestroy", [&] { c->onDestroy(); });
  }
}

bool Scene::premarkHolds() const {
  return premark_.hierarchy == SceneObject::hierarchyVersion() && premark_.components == componentsVersion_ &&
         premark_.objects == objects_;
}

// As destroy() marks a tree (in the order collect() lists it), noting what the destroy walk will need.
void Scene::premarkTree(SceneObject& o, size_t& count) {
  o.markDestroyed();
  if (o.hooked_) premark_.hooked.push_back(&o);
  count += o.components_.size();
  for (auto* k : o.children_) premarkTree(*k, count);
}

void Scene::deleteObject(SceneObject* o, bool detach) {
  // Children go with their parent, so they need not leave its list one by one.
  for (auto* k : o->children_) deleteObject(k, false);
  o->children_.clear();
  if (detach) o->detachFromParent();
  --objects_;
  delete o;
}

void Scene::clear() {
  if (pendingDestroy_.empty()) {
    // Every root destroyed as destroy() would, in one walk that also lists what the destroy hooks need, so
    // the walk of hooks need not visit the thousands of objects that never had any.
    Premark& pm = premark_;
    pm.roots.clear();
    pm.hooked.clear();
    pm.hookedEnd.clear();
    pm.counts.clear();
    for (auto* r : roots_) {
      if (r->destroyed_) continue;
      size_t count = 0;
      premarkTree(*r, count);
      pm.roots.push_back(r);
      pm.hookedEnd.push_back(pm.hooked.size());
      pm.counts.push_back(count);
      pendingDestroy_.emplace_back(r);
    }
    pm.hierarchy = SceneObject::hierarchyVersion();
    pm.components = componentsVersion_;
    pm.objects = objects_;
    pm.valid = true;
  } else {
    for (auto* r : roots_) destroy(*r);
  }
  flushDestroyed();
  premark_.valid = false;
  // Anything made by onDestroy hooks goes too, without further hooks.
  PooledVector<SceneObject*> rest;
  rest.swap(roots_);
  for (auto* r : rest) deleteObject(r, false);
  components_.clear();
  for (HookList* list : {&frameList_, &stepList_}) {
    list->items.clear();
    ++list->changes;
  }
  bumpComponents();
  pendingStart_.clear();
  pendingDestroy_.clear();
}

}  // namespace eng
