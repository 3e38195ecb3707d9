/*
 * Keeps each tween in a slot spread over parallel arrays, and makes, controls and frees those
 * slots. The factories call make(), which takes a free slot or grows the arrays together, then
 * fill in the goal and whatever reads or writes the value. Ending takes two steps: markDead()
 * makes handles stale at once, and release() later drops the callbacks and returns the slot for
 * reuse. Control by id or target walks order_, which lists top-level tweens and may hold
 * tombstones; sequence children are reached through their parent's list.
 */
#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/scene/Component.h"
#include "platform/scene/FaultBoundary.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/AlphaTarget.h"
#include "platform/tween/TweenSlots.h"

namespace eng {

using namespace tween_slots;

TweenSystem::TweenSystem(Engine& engine) : engine_(&engine) {
  static_assert(sizeof(Hot) == 16 && sizeof(Span) == 24 && sizeof(Scalar) == 8);
  reserve(256, 32);  // a level's reward flights and effects at their busiest take about 70 and 20
}

void TweenSystem::reserve(size_t tweens, size_t extras) {
  hot_.reserve(tweens);
  span_.reserve(tweens);
  scalar_.reserve(tweens);
  addr_.reserve(tweens);
  elapsed_.reserve(tweens);
  targets_.reserve(tweens);
  owners_.reserve(tweens);
  meta_.reserve(tweens);
  order_.reserve(tweens);
  free_.reserve(tweens);
  setters_.reserve(tweens);
  colds_.reserve(tweens);
  const size_t had = extras_.capacity();
  extras_.reserve(extras);
  freeExtras_.reserve(extras);
  // A sequence of a few tweens keeps its list of them from the start.
  for (size_t x = had; x < extras_.capacity(); ++x) extras_[x].children.reserve(4);
}

TweenSystem::~TweenSystem() = default;

// ---- slots ------------------------------------------------------------------------------------------

bool TweenSystem::valid(TweenHandle h) const {
  // Generation 0 marks an empty handle. The bounds test must come before the array reads, and the
  // generation test turns away handles to an earlier tween in the same slot.
  return h.gen != 0 && h.index < hot_.size() && meta_[h.index].gen == h.gen && (hot_[h.index].flags & kLive);
}

uint32_t TweenSystem::holdStamp() const {
  if (updating_) return tick_;                                  // the rest of this pass
  if (engine_->time().frame != lastFrame_) return tick_ + 1;  // this frame's tween phase is still to come
  // This frame's pass is over, so there is nothing to wait for; hold() takes 0 as no hold.
  return 0;
}

// Keeps a new, resumed or restarted tween from being advanced in the frame it starts, whether that
// frame's pass is running or still ahead.
void TweenSystem::hold(uint32_t i) {
  const uint32_t stamp = holdStamp();
  meta_[i].hold = stamp;
  if (stamp) hot_[i].flags |= kHeld;
  else clearFlag(hot_[i].flags, kHeld);
}

TweenHandle TweenSystem::make(Kind kind, SceneObject* target, float duration) {
  uint32_t i;
  if (!free_.empty()) {
    i = free_.back();
    free_.pop_back();
  } else {
    i = static_cast<uint32_t>(hot_.size());
    hot_.emplace_back();
    span_.emplace_back();
    scalar_.emplace_back();
    addr_.emplace_back();
    elapsed_.emplace_back();
    targets_.emplace_back();
    owners_.emplace_back();
    setters_.emplace_back();
    meta_.emplace_back();
    colds_.emplace_back();
  }
  // Taken only after the arrays have grown, since emplace_back may move their storage.
  Hot& h = hot_[i];
  h = Hot{};
  span_[i] = Span{};
  scalar_[i] = Scalar{};
  addr_[i] = nullptr;
  elapsed_[i] = 0;
  h.kind = kind;
  h.duration = std::isfinite(duration) ? duration : 0.f;
  // A duration of 0.25 gives 4. Zero or negative durations give 0 instead of a division by zero.
  h.invDuration = h.duration > 0.f ? 1.f / h.duration : 0.f;
  h.flags = kLive | kAutoKill;
  if (target) targets_[i] = target->handleId();
  Meta& m = meta_[i];
  // The generation outlives the reset of Meta; starting it over could make an old handle to this
  // slot valid again.
  const uint32_t gen = m.gen;
  m = Meta{};
  m.gen = gen;
  m.lead = static_cast<float>(lead_);
  hold(i);
  order_.push_back(i);
  ++live_;
  return {i, gen};
}

// Gives a slot its extra on first use and the same one afterwards. Growing extras_ may move it, so
// take references only after this call.
uint32_t TweenSystem::extraOf(uint32_t i) {
  if (meta_[i].extra != kNone) return meta_[i].extra;
  uint32_t x;
  if (!freeExtras_.empty()) {
    x = freeExtras_.back();
    freeExtras_.pop_back();
  } else {
    x = static_cast<uint32_t>(extras_.size());
    extras_.emplace_back();
  }
  meta_[i].extra = x;
  return x;
}

void TweenSystem::markDead(uint32_t i) {
  // A second call must change nothing, or live_ would be lowered twice and the generation raised
  // twice.
  if (!(hot_[i].flags & kLive)) return;
  clearFlag(hot_[i].flags, kLive);
  Meta& m = meta_[i];
  ++m.epoch;
  // On wrapping round, 0 is skipped because valid() rejects it.
  if (++m.gen == 0) m.gen = 1;
  --live_;
  // Children die with their sequence, so handles to them go stale too. Each lowers live_ itself,
  // as make() counted it.
  if (hot_[i].kind == Kind::Sequence && m.extra != kNone) {
    const std::vector<uint32_t>& kids = extras_[m.extra].children;
    for (size_t k = 0; k < kids.size(); ++k) markDead(kids[k]);
  }
}

// Only where no callback of this slot is running: the update pass itself and clear().
void TweenSystem::release(uint32_t i) {
  // Does nothing for a slot already dead; for a live one it makes the handles stale before the
  // slot can be reused.
  markDead(i);
  Meta& m = meta_[i];
  if (m.extra != kNone) {
    Extra& x = extras_[m.extra];
    // Children have left order_, so they are released through their parent, before its list is
    // cleared.
    for (uint32_t c : x.children) release(c);
    x.getF = nullptr;
    x.getI = nullptr;
    x.setI = nullptr;
    x.points.clear();
    x.track.clear();
    x.lengths.clear();
    x.children.clear();
    freeExtras_.push_back(m.extra);
    m.extra = kNone;
  }
  Cold& c = colds_[i];
  c.onUpdate = nullptr;
  c.onComplete = nullptr;
  c.alpha = {};
  hot_[i].flags = 0;
  targets_[i] = {};
  owners_[i] = {};
  setters_[i] = nullptr;
  free_.push_back(i);
}

uint32_t TweenSystem::intern(std::string_view id) {
  if (id.empty()) return 0;
  auto it = keys_.find(id);
  if (it != keys_.end()) return it->second;
  // The key is the name's index in names_. Equal ids share one key, so tweens are matched by
  // comparing integers.
  uint32_t key = static_cast<uint32_t>(names_.size());
  names_.emplace_back(id);
  keys_.emplace(std::string(id), key);
  return key;
}

// Looks up without adding, so asking for an unknown id leaves the table as it was and gives 0.
uint32_t TweenSystem::keyOf(std::string_view id) const {
  if (id.empty()) return 0;
  auto it = keys_.find(id);
  return it == keys_.end() ? 0 : it->second;
}

bool TweenSystem::gone(uint32_t i) const {
  const Hot& h = hot_[i];
  // The flag is needed because a tween without an owner must not count as one whose owner has
  // vanished.
  if ((h.flags & kHasOwner) && !handles::resolve(owners_[i])) return true;
  // Value tweens, counters and sequences have no target, so only an owner can make them count as
  // gone.
  if (targets_[i].null()) return false;
  const SceneObject* obj = objectOf(targets_[i]);
  return !obj || obj->destroyed();
}

const Component* TweenSystem::ownerOf(uint32_t i) const {
  return static_cast<const Component*>(handles::resolve(owners_[i]));
}

// ---- making -----------------------------------------------------------------------------------------

Tween TweenSystem::placementTween(Kind kind, SceneObject& target, const Vec3& goal, float duration) {
  TweenHandle h = make(kind, &target, duration);
  meta_[h.index].goal = goal;
  return Tween(this, h);
}

Tween TweenSystem::move(SceneObject& target, const Vec3& to, float duration) { return placementTween(Kind::Move, target, to, duration); }
Tween TweenSystem::moveLocal(SceneObject& target, const Vec3& to, float duration) {
  return placementTween(Kind::LocalMove, target, to, duration);
}
Tween TweenSystem::rotate(SceneObject& target, const Vec3& eulerDeg, float duration) {
  return placementTween(Kind::Rotate, target, eulerDeg, duration);
}
Tween TweenSystem::rotateWorld(SceneObject& target, const Vec3& eulerDeg, float duration) {
  return placementTween(Kind::WorldRotate, target, eulerDeg, duration);
}
Tween TweenSystem::scale(SceneObject& target, const Vec3& to, float duration) { return placementTween(Kind::Scale, target, to, duration); }

Tween TweenSystem::scale(SceneObject& target, float uniform, float duration) { return scale(target, Vec3(uniform), duration); }

Tween TweenSystem::fade(SceneObject& target, float alpha, float duration) {
  // Only the first component with an alpha is faded; others on the same object keep theirs.
  for (auto& c : target.components())
    if (dynamic_cast<AlphaTarget*>(c.get())) return fade(*c, alpha, duration);
  engine_->log().warning("fade: '" + target.path() + "' has no component with an alpha");
  return Tween();
}

Tween TweenSystem::fade(Component& alphaTarget, float alpha, float duration) {
  if (!dynamic_cast<AlphaTarget*>(&alphaTarget)) {
    engine_->log().warning("fade: " + alphaTarget.typeName() + " on '" + alphaTarget.object().path() + "' has no alpha");
    return Tween();
  }
  // The object is the target, so kill(target) and gone() work as for a move; the component's own
  // id is kept apart in colds_.
  TweenHandle h = make(Kind::Fade, &alphaTarget.object(), duration);
  meta_[h.index].goal.x = alpha;
  colds_[h.index].alpha = alphaTarget.handleId();
  return Tween(this, h);
}

Tween TweenSystem::value(std::function<float()> get, std::function<void(float)> set, float to, float duration) {
  TweenHandle h = make(Kind::Float, nullptr, duration);
  meta_[h.index].goal.x = to;
  extras_[extraOf(h.index)].getF = std::move(get);
  setters_[h.index] = std::move(set);
  return Tween(this, h);
}

Tween TweenSystem::value(float& target, float to, float duration) {
  TweenHandle h = make(Kind::Float, nullptr, duration);
  meta_[h.index].goal.x = to;
  // Holds the bare address, so the float must outlive the tween. An owner set with owner() lets
  // gone() report when the component is no more.
  addr_[h.index] = &target;
  hot_[h.index].flags |= kBound;
  return Tween(this, h);
}

Tween TweenSystem::counter(std::function<int32_t()> get, std::function<void(int32_t)> set, int32_t to, float duration) {
  TweenHandle h = make(Kind::Counter, nullptr, duration);
  Extra& x = extras_[extraOf(h.index)];
  x.getI = std::move(get);
  x.setI = std::move(set);
  // The goal stays an integer because a float cannot hold every int32_t: 16777217 would become
  // 16777216.
  x.iGoal = to;
  return Tween(this, h);
}

Tween TweenSystem::path(SceneObject& target, std::span<const Vec3> points, float duration) {
  TweenHandle h = make(Kind::Path, &target, duration);
  // The points are copied, so the caller's array need not live past this call.
  extras_[extraOf(h.index)].points.assign(points.begin(), points.end());
  return Tween(this, h);
}

Sequence TweenSystem::sequence() {
  TweenHandle h = make(Kind::Sequence, nullptr, 0.f);
  // Made at once because code handling sequences indexes extras_ without checking for kNone.
  extraOf(h.index);
  return Sequence(this, h);
}

// ---- control ----------------------------------------------------------------------------------------

void TweenSystem::restartSlot(uint32_t i) {
  if ((hot_[i].flags & (kLive | kChild)) != kLive) return;
  ++meta_[i].epoch;
  rewind(i);
  // Checked again after rewind(), so a slot that died meanwhile is not set up to run.
  if (!(hot_[i].flags & kLive)) return;
  // Restarting also resumes a paused tween and lets a finished one complete again.
  clearFlag(hot_[i].flags, kDone | kPaused);
  elapsed_[i] = 0;
  meta_[i].cycle = 0;
  meta_[i].lead = static_cast<float>(lead_);
  hold(i);
}

void TweenSystem::completeSlot(uint32_t i) {
  if ((hot_[i].flags & (kLive | kChild | kDone)) != kLive) return;
  drive(i, elapsed_[i], true);
}

template <class F>
int TweenSystem::forEachWithId(std::string_view id, F&& f) {
  const uint32_t key = keyOf(id);
  // Without this, an unknown or empty id would match tweens whose key is 0.
  if (key == 0) return 0;
  int touched = 0;
  const size_t n = order_.size();  // tweens made by callbacks meanwhile are not touched
  // Walks by index because a callback may make a tween, and the push onto order_ can move its
  // storage.
  for (size_t r = 0; r < n; ++r) {
    const uint32_t i = order_[r];
    if (i != kNone && (hot_[i].flags & (kLive | kChild)) == kLive && meta_[i].key == key) {
      f(i);
      ++touched;
    }
  }
  return touched;
}

int TweenSystem::restart(std::string_view id) {
  return forEachWithId(id, [&](uint32_t i) { restartSlot(i); });
}

int TweenSystem::play(std::string_view id) {
  return forEachWithId(id, [&](uint32_t i) {
    // Only paused tweens are held, so running ones lose no step. The result still counts each
    // match: with three tagged and one paused, it is 3.
    if (hot_[i].flags & kPaused) {
      clearFlag(hot_[i].flags, kPaused);
      hold(i);
    }
  });
}

int TweenSystem::pause(std::string_view id) {
  return forEachWithId(id, [&](uint32_t i) { hot_[i].flags |= kPaused; });
}

int TweenSystem::kill(std::string_view id) {
  return forEachWithId(id, [&](uint32_t i) { markDead(i); });
}

int TweenSystem::complete(std::string_view id) {
  return forEachWithId(id, [&](uint32_t i) { completeSlot(i); });
}

bool TweenSystem::killTarget(uint32_t i, HandleId target) {
  if (!(hot_[i].flags & kLive)) return false;
  if (hot_[i].kind == Kind::Sequence) {
    bool any = false;
    const std::vector<uint32_t>& kids = extras_[meta_[i].extra].children;
    // The call stands before the || so that it runs for each child; the other way round, the first
    // hit would spare the rest. The sequence itself lives on.
    for (size_t k = 0; k < kids.size(); ++k) any = killTarget(kids[k], target) || any;
    return any;
  }
  if (!(targets_[i] == target)) return false;
  markDead(i);
  return true;
}

int TweenSystem::kill(const SceneObject& target) {
  int touched = 0;
  for (uint32_t i : order_)
    if (i != kNone && !(hot_[i].flags & kChild) && killTarget(i, target.handleId())) ++touched;
  return touched;
}

// Paused tweens and finished ones still alive are counted; children of a sequence are not.
size_t TweenSystem::count(std::string_view id) const {
  const uint32_t key = keyOf(id);
  if (key == 0) return 0;
  size_t n = 0;
  for (uint32_t i : order_)
    if (i != kNone && (hot_[i].flags & (kLive | kChild)) == kLive && meta_[i].key == key) ++n;
  return n;
}

void TweenSystem::clear() {
  // All are marked dead before any slot is released, so handles are stale even when a running pass
  // puts off the release.
  for (uint32_t i : order_)
    if (i != kNone && !(hot_[i].flags & kChild)) markDead(i);
  if (updating_) return;  // the pass releases them
  for (uint32_t i : order_)
    if (i != kNone && !(hot_[i].flags & kChild)) release(i);
  order_.clear();
}

}  // namespace eng
