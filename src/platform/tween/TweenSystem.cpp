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

namespace eng {

namespace {
constexpr uint32_t kNone = ~0u;
constexpr double kEps = 1e-6;  // frame times are milliseconds; this absorbs float sums of steps

enum : uint16_t {
  kLive = 1 << 0,
  kPaused = 1 << 1,
  kCaptured = 1 << 2,  // start read (sequences: started)
  kDone = 1 << 3,      // completion ran
  kAutoKill = 1 << 4,
  kRelative = 1 << 5,
  kYoyo = 1 << 6,
  kHasFrom = 1 << 7,
  kRecapture = 1 << 8,
  kChild = 1 << 9,
  kHasUpdate = 1 << 10,
  kHasComplete = 1 << 11,
  kHeld = 1 << 12,     // Meta::hold names a pass that must not advance it
  kLooping = 1 << 13,  // loops != 1
  kHasOwner = 1 << 14,
  kBound = 1 << 15,  // a float tween writing through addr_
};
// Anything that needs the slow path; a plain playing tween has none of these but kLive and kCaptured.
constexpr uint16_t kFastMask = kLive | kPaused | kCaptured | kDone | kChild | kHasUpdate | kHeld | kLooping;
constexpr uint16_t kFastWant = kLive | kCaptured;

inline void clearFlag(uint16_t& flags, uint16_t f) { flags = static_cast<uint16_t>(flags & ~f); }

SceneObject* objectOf(HandleId id) { return static_cast<SceneObject*>(handles::resolve(id)); }
AlphaTarget* alphaOf(HandleId id) { return dynamic_cast<AlphaTarget*>(handles::resolve(id)); }

float span(float delay, float duration, int32_t loops) {
  return std::max(0.f, delay) + std::max(0.f, duration) * float(std::max(loops, 1));
}
}  // namespace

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
  return h.gen != 0 && h.index < hot_.size() && meta_[h.index].gen == h.gen && (hot_[h.index].flags & kLive);
}

uint32_t TweenSystem::holdStamp() const {
  if (updating_) return tick_;                                  // the rest of this pass
  if (engine_->time().frame != lastFrame_) return tick_ + 1;  // this frame's tween phase is still to come
  return 0;
}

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
  Hot& h = hot_[i];
  h = Hot{};
  span_[i] = Span{};
  scalar_[i] = Scalar{};
  addr_[i] = nullptr;
  elapsed_[i] = 0;
  h.kind = kind;
  h.duration = std::isfinite(duration) ? duration : 0.f;
  h.invDuration = h.duration > 0.f ? 1.f / h.duration : 0.f;
  h.flags = kLive | kAutoKill;
  if (target) targets_[i] = target->handleId();
  Meta& m = meta_[i];
  const uint32_t gen = m.gen;
  m = Meta{};
  m.gen = gen;
  m.lead = static_cast<float>(lead_);
  hold(i);
  order_.push_back(i);
  ++live_;
  return {i, gen};
}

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
  if (!(hot_[i].flags & kLive)) return;
  clearFlag(hot_[i].flags, kLive);
  Meta& m = meta_[i];
  ++m.epoch;
  if (++m.gen == 0) m.gen = 1;
  --live_;
  if (hot_[i].kind == Kind::Sequence && m.extra != kNone) {
    const std::vector<uint32_t>& kids = extras_[m.extra].children;
    for (size_t k = 0; k < kids.size(); ++k) markDead(kids[k]);
  }
}

// Only where no callback of this slot is running: the update pass itself and clear().
void TweenSystem::release(uint32_t i) {
  markDead(i);
  Meta& m = meta_[i];
  if (m.extra != kNone) {
    Extra& x = extras_[m.extra];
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
  uint32_t key = static_cast<uint32_t>(names_.size());
  names_.emplace_back(id);
  keys_.emplace(std::string(id), key);
  return key;
}

uint32_t TweenSystem::keyOf(std::string_view id) const {
  if (id.empty()) return 0;
  auto it = keys_.find(id);
  return it == keys_.end() ? 0 : it->second;
}

bool TweenSystem::gone(uint32_t i) const {
  const Hot& h = hot_[i];
  if ((h.flags & kHasOwner) && !handles::resolve(owners_[i])) return true;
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
  addr_[h.index] = &target;
  hot_[h.index].flags |= kBound;
  return Tween(this, h);
}

Tween TweenSystem::counter(std::function<int32_t()> get, std::function<void(int32_t)> set, int32_t to, float duration) {
  TweenHandle h = make(Kind::Counter, nullptr, duration);
  Extra& x = extras_[extraOf(h.index)];
  x.getI = std::move(get);
  x.setI = std::move(set);
  x.iGoal = to;
  return Tween(this, h);
}

Tween TweenSystem::path(SceneObject& target, std::span<const Vec3> points, float duration) {
  TweenHandle h = make(Kind::Path, &target, duration);
  extras_[extraOf(h.index)].points.assign(points.begin(), points.end());
  return Tween(this, h);
}

Sequence TweenSystem::sequence() {
  TweenHandle h = make(Kind::Sequence, nullptr, 0.f);
  extraOf(h.index);
  return Sequence(this, h);
}

// ---- the frame --------------------------------------------------------------------------------------

// The fast paths take runs of plain tweens inside their single cycle (the common case: tweens made together
// sit together in the order), one loop per kind of value, and return where the run stopped; the tween there,
// if any, has not been touched. A plain tween has none of the slow-path flags, and a placement one a live
// target. Each computes exactly what drive() would for the same tween: plain placements and bound floats
// without an owner have always taken their progress from 1/duration, the rest from a division, so both
// formulas stay (a result must not change by a bit).

// What every fast path computes first: the time after this frame and the eased progress; false when the tween
// is not inside its single cycle or its owner has gone (the slow path takes it then, untouched).
[[gnu::always_inline]] inline bool TweenSystem::fastProgress(uint32_t i, double dt, bool divide, double& e, float& k) const {
  const Hot& h = hot_[i];
  e = elapsed_[i] + dt;
  const double active = e - h.delay;
  if (!(active >= 0.0 && active < double(h.duration) - kEps)) return false;
  float t;
  if (h.flags & kHasOwner) {
    if (!handles::resolve(owners_[i])) return false;
    t = static_cast<float>(active / double(h.duration));
  } else if (divide) {
    t = static_cast<float>(active / double(h.duration));
  } else {
    t = static_cast<float>(active) * h.invDuration;
  }
  k = applyEase(h.ease, t);
  return true;
}

// Placements: any kind, ease and owner, written through the placement.
size_t TweenSystem::runPlacements(size_t r, size_t n, size_t& wOut, double dt) {
  size_t w = wOut;  // nothing here calls out, so the arrays stay where they are
  for (; r < n; ++r) {
    const uint32_t i = order_[r];
    if (i == kNone) break;
    const Hot& h = hot_[i];
    if ((h.flags & kFastMask) != kFastWant || h.kind > Kind::Scale) break;
    SceneObject* const obj = objectOf(targets_[i]);
    if (!obj || obj->destroyed()) break;
    double e;
    float k;
    if (!fastProgress(i, dt, false, e, k)) break;
    place(h.kind, *obj, span_[i], k);
    elapsed_[i] = e;
    order_[w++] = i;
  }
  wOut = w;
  return r;
}

[[gnu::always_inline]] inline void TweenSystem::place(Kind kind, SceneObject& obj, const Span& s, float k) {
  const Vec3 v(s.start.x + s.delta.x * k, s.start.y + s.delta.y * k, s.start.z + s.delta.z * k);
  Placement& p = obj.placement();
  if (kind == Kind::Scale) p.setLocalScale(v);
  else if (kind == Kind::LocalMove || !obj.parent()) p.setLocalPosition(v);  // a root's world is its local
  else p.setPosition(v);
}

// Bound floats: any ease and owner.
size_t TweenSystem::runFloats(size_t r, size_t n, size_t& wOut, double dt) {
  size_t w = wOut;
  for (; r < n; ++r) {
    const uint32_t i = order_[r];
    if (i == kNone) break;
    if ((hot_[i].flags & (kFastMask | kBound)) != (kFastWant | kBound)) break;
    double e;
    float k;
    if (!fastProgress(i, dt, false, e, k)) break;
    const Scalar& s = scalar_[i];
    *static_cast<float*>(addr_[i]) = s.start + s.delta * k;
    elapsed_[i] = e;
    order_[w++] = i;
  }
  wOut = w;
  return r;
}

// Float tweens through a setter, which has always taken its progress from a division. The setter is game
// code: it may make, end or restart tweens (which can move these arrays) and may fail, so everything is looked
// up again after each call, and a fault is reported as drive() would, naming the owner or target only then.
size_t TweenSystem::runSetters(size_t r, size_t n, size_t& w, double dt) {
  for (; r < n; ++r) {
    const uint32_t i = order_[r];
    if (i == kNone) break;
    const Hot& h = hot_[i];
    if ((h.flags & (kFastMask | kBound)) != kFastWant || h.kind != Kind::Float) break;
    double e;
    float k;
    if (!fastProgress(i, dt, true, e, k)) break;
    const float v = scalar_[i].start + scalar_[i].delta * k;
    elapsed_[i] = e;
    order_[w++] = i;
    std::function<void(float)>& set = setters_[i];
    if (!set) continue;
    try {
      set(v);
    } catch (...) {
      guarded(engine_->log(), ownerOf(i), objectOf(targets_[i]), "tween setter", [] { throw; });
    }
    if (!(hot_[i].flags & kLive) && order_[w - 1] == i) {  // it ended itself
      --w;
      release(i);
    }
  }
  return r;
}

void TweenSystem::update(float dt) {
  if (updating_) return;
  if (!(dt > 0.f)) dt = 0.f;
  updating_ = true;
  passDt_ = dt;
  ++tick_;
  lastFrame_ = engine_->time().frame;
  // Walks the tweens that exist now, compacting as it goes; tweens made by callbacks wait for the next pass.
  const size_t n = order_.size();
  size_t w = 0;
  for (size_t r = 0; r < n; ++r) {
    const uint32_t i = order_[r];
    if (i == kNone) continue;
    const Kind kind = hot_[i].kind;
    if (kind <= Kind::Scale || kind == Kind::Float) {
      const size_t stop = kind <= Kind::Scale        ? runPlacements(r, n, w, dt)
                          : (hot_[i].flags & kBound) ? runFloats(r, n, w, dt)
                                                     : runSetters(r, n, w, dt);
      if (stop > r) {
        r = stop - 1;  // the loop steps on to the tween that stopped the run
        continue;
      }
    }
    Hot& h = hot_[i];
    if ((h.flags & (kLive | kChild | kPaused | kDone)) != kLive) {
      if (h.flags & kChild) continue;  // now driven by its sequence
      if (!(h.flags & kLive) || gone(i)) {
        release(i);  // a held (paused or kept) tween still ends with its target
        continue;
      }
      order_[w++] = i;
      continue;
    }
    order_[w++] = i;
    if (h.flags & kHeld) {
      clearFlag(h.flags, kHeld);
      if (meta_[i].hold != tick_) elapsed_[i] += dt;
      elapsed_[i] += meta_[i].lead;
      meta_[i].lead = 0;
    } else {
      elapsed_[i] += dt;
    }
    drive(i, elapsed_[i], false);
    if (!(hot_[i].flags & kLive) && order_[w - 1] == i) {
      --w;
      release(i);
    }
  }
  for (size_t r = n; r < order_.size(); ++r) order_[w++] = order_[r];
  order_.resize(w);
  updating_ = false;
}

void TweenSystem::drive(uint32_t i, double e, bool force) {
  if (hot_[i].kind == Kind::Sequence) {
    driveSequence(i, e, force);
    return;
  }
  SceneObject* obj = nullptr;
  if (!targets_[i].null()) {
    obj = objectOf(targets_[i]);
    if (!obj || obj->destroyed()) {
      markDead(i);
      return;
    }
  }
  if ((hot_[i].flags & kHasOwner) && !handles::resolve(owners_[i])) {
    markDead(i);
    return;
  }
  const uint32_t epoch = meta_[i].epoch;
  elapsed_[i] = e;
  double active = e - hot_[i].delay;
  if (active < -kEps && !force) return;
  if (!(hot_[i].flags & kCaptured) && (!capture(i, obj) || meta_[i].epoch != epoch)) return;
  const Hot& h = hot_[i];
  const int32_t loops = meta_[i].loops;
  const double dur = h.duration;
  const bool finished = force || dur <= 0.0 || (loops >= 0 && active >= dur * loops - kEps);
  float t;
  if (finished) {
    t = (h.flags & kYoyo) && loops > 0 && loops % 2 == 0 ? 0.f : 1.f;
  } else {
    if (active < 0) active = 0;
    const double cycle = std::floor(active / dur);
    t = static_cast<float>((active - cycle * dur) / dur);
    if ((h.flags & kYoyo) && std::fmod(cycle, 2.0) != 0.0) t = 1.f - t;
    if (loops < 0 && cycle >= 2) elapsed_[i] -= (cycle - std::fmod(cycle, 2.0)) * dur;  // keeps parity
  }
  if (!apply(i, obj, applyEase(h.ease, t)) || meta_[i].epoch != epoch) return;
  if (hot_[i].flags & kHasUpdate) {
    fire(i, false);
    if (meta_[i].epoch != epoch || (hot_[i].flags & kPaused)) return;
  }
  if (finished) finish(i, force ? 0.0 : active - (dur > 0.0 ? dur * loops : 0.0));
}

void TweenSystem::driveSequence(uint32_t i, double e, bool force) {
  if ((hot_[i].flags & kHasOwner) && !handles::resolve(owners_[i])) {
    markDead(i);
    return;
  }
  const uint32_t epoch = meta_[i].epoch;
  elapsed_[i] = e;
  double active = e - hot_[i].delay;
  if (active < -kEps && !force) return;
  hot_[i].flags |= kCaptured;
  const double len = hot_[i].duration;
  const int32_t loops = meta_[i].loops;
  const bool finished = force || len <= 0.0 || (loops >= 0 && active >= len * loops - kEps);
  // Past the end, children see how far past it the frame is, so what their completions start keeps that lead.
  double at = force || len <= 0.0 ? len : std::max(len, active - len * std::max(loops - 1, 0));
  if (!finished) {
    if (active < 0) active = 0;
    const double cycle = std::floor(active / len);
    at = active - cycle * len;
    bool wrapped;
    if (loops < 0) {
      wrapped = cycle >= 1;
      if (wrapped) elapsed_[i] -= cycle * len;
    } else {
      wrapped = static_cast<int32_t>(cycle) != meta_[i].cycle;
      meta_[i].cycle = static_cast<int32_t>(cycle);
    }
    if (wrapped) {
      // Finish the cycle that ended so its completions run, then rewind for the new one.
      if (!runChildren(i, len, false, epoch)) return;
      const std::vector<uint32_t>& kids = extras_[meta_[i].extra].children;
      for (size_t k = kids.size(); k-- > 0;) rewind(kids[k]);
    }
  }
  if (!runChildren(i, at, force, epoch)) return;
  if (hot_[i].flags & kHasUpdate) {
    fire(i, false);
    if (meta_[i].epoch != epoch || (hot_[i].flags & kPaused)) return;
  }
  if (finished) finish(i, force ? 0.0 : active - (len > 0.0 ? len * loops : 0.0));
}

bool TweenSystem::runChildren(uint32_t i, double at, bool force, uint32_t epoch) {
  const Extra& x = extras_[meta_[i].extra];  // a started sequence takes no new children
  for (size_t k = 0; k < x.children.size(); ++k) {
    const uint32_t c = x.children[k];
    if (!(hot_[c].flags & kLive) || (hot_[c].flags & kDone)) continue;
    const double local = at - meta_[c].seqStart;
    if (local < -kEps && !force) continue;
    drive(c, std::max(local, 0.0), force);
    if (meta_[i].epoch != epoch) return false;
  }
  return true;
}

bool TweenSystem::capture(uint32_t i, SceneObject* obj) {
  const uint16_t flags = hot_[i].flags;
  const bool from = flags & kHasFrom;
  const bool rel = flags & kRelative;
  const uint32_t epoch = meta_[i].epoch;
  Vec3 cur{0.f};
  switch (hot_[i].kind) {
    case Kind::Move:
    case Kind::Path: cur = obj->placement().position(); break;
    case Kind::LocalMove: cur = obj->placement().localPosition(); break;
    case Kind::Rotate: cur = obj->placement().localEulerDeg(); break;
    case Kind::Scale: cur = obj->placement().localScale(); break;
    case Kind::WorldRotate:
      if (!from) meta_[i].qStart = obj->placement().rotation();
      break;
    case Kind::Fade:
      if (!from) {
        AlphaTarget* a = alphaOf(colds_[i].alpha);
        if (!a) {
          markDead(i);
          return false;
        }
        cur.x = a->tweenAlpha();
      }
      break;
    case Kind::Float:
      if (!from && (flags & kBound)) {
        cur.x = *static_cast<const float*>(addr_[i]);
      } else if (!from) {
        Extra& x = extras_[meta_[i].extra];
        if (x.getF && !guarded(engine_->log(), ownerOf(i), objectOf(targets_[i]), "tween getter", [&] { cur.x = x.getF(); })) return false;
      }
      break;
    case Kind::Counter: {
      Extra& x = extras_[meta_[i].extra];
      int32_t v = x.iFrom;
      if (!from && x.getI && !guarded(engine_->log(), ownerOf(i), objectOf(targets_[i]), "tween getter", [&] { v = x.getI(); })) return false;
      x.iStart = v;
      x.iEnd = rel ? addSat(v, x.iGoal) : x.iGoal;
      break;
    }
    case Kind::Sequence: break;
  }
  if (meta_[i].epoch != epoch) return false;  // a getter ended or restarted it
  Hot& h = hot_[i];
  Meta& m = meta_[i];
  if (h.kind == Kind::Fade || h.kind == Kind::Float) {
    Scalar& v = scalar_[i];
    if (!from) v.start = cur.x;
    v.delta = (rel ? v.start + m.goal.x : m.goal.x) - v.start;
    h.flags |= kCaptured;
    return true;
  }
  Span& sp = span_[i];
  if (!from) sp.start = cur;
  switch (h.kind) {
    case Kind::WorldRotate: {
      const Quat goal = fromEulerDeg(m.goal);
      m.qEnd = rel ? glm::normalize(m.qStart * goal) : goal;
      break;
    }
    case Kind::Rotate: {
      const Vec3 end = rel ? sp.start + m.goal : m.goal;
      if (!rel && !from)  // the shortest way on each axis
        for (int a = 0; a < 3; ++a) sp.start[a] += 360.f * std::round((end[a] - sp.start[a]) / 360.f);
      sp.delta = end - sp.start;
      break;
    }
    case Kind::Path: {
      Extra& x = extras_[m.extra];
      x.track.clear();
      x.lengths.clear();
      x.track.push_back(sp.start);
      x.lengths.push_back(0.f);
      for (const Vec3& p : x.points) {
        const Vec3 q = rel ? sp.start + p : p;
        x.lengths.push_back(x.lengths.back() + glm::length(q - x.track.back()));
        x.track.push_back(q);
      }
      break;
    }
    case Kind::Counter:
    case Kind::Sequence: break;
    default: sp.delta = (rel ? sp.start + m.goal : m.goal) - sp.start; break;
  }
  h.flags |= kCaptured;
  return true;
}

bool TweenSystem::apply(uint32_t i, SceneObject* obj, float k) {
  const Hot& h = hot_[i];
  const Span& sp = span_[i];
  switch (h.kind) {
    case Kind::Move: obj->placement().setPosition(sp.start + sp.delta * k); return true;
    case Kind::LocalMove: obj->placement().setLocalPosition(sp.start + sp.delta * k); return true;
    case Kind::Scale: obj->placement().setLocalScale(sp.start + sp.delta * k); return true;
    case Kind::Rotate: obj->placement().setLocalEulerDeg(sp.start + sp.delta * k); return true;
    case Kind::WorldRotate: obj->placement().setRotation(glm::slerp(meta_[i].qStart, meta_[i].qEnd, k)); return true;
    case Kind::Path: {
      const Extra& x = extras_[meta_[i].extra];
      const float total = x.lengths.back();
      if (x.track.size() < 2 || !(total > 0.f)) {
        obj->placement().setPosition(k >= 1.f ? x.track.back() : x.track.front());
        return true;
      }
      const float d = total * k;
      size_t seg = static_cast<size_t>(std::upper_bound(x.lengths.begin(), x.lengths.end(), d) - x.lengths.begin());
      seg = std::clamp<size_t>(seg, 1, x.track.size() - 1);
      const float a = x.lengths[seg - 1], b = x.lengths[seg];
      const float f = b > a ? (d - a) / (b - a) : 1.f;
      obj->placement().setPosition(x.track[seg - 1] + (x.track[seg] - x.track[seg - 1]) * clamp01(f));
      return true;
    }
    case Kind::Fade: {
      AlphaTarget* a = alphaOf(colds_[i].alpha);
      if (!a) {
        markDead(i);
        return false;
      }
      const float v = scalar_[i].start + scalar_[i].delta * k;
      guarded(engine_->log(), ownerOf(i), objectOf(targets_[i]), "tween alpha", [&] { a->setTweenAlpha(v); });
      return true;
    }
    case Kind::Float: {
      const float v = scalar_[i].start + scalar_[i].delta * k;
      if (h.flags & kBound) {
        *static_cast<float*>(addr_[i]) = v;
        return true;
      }
      std::function<void(float)>& set = setters_[i];
      if (set) guarded(engine_->log(), ownerOf(i), objectOf(targets_[i]), "tween setter", [&] { set(v); });
      return true;
    }
    case Kind::Counter: {
      Extra& x = extras_[meta_[i].extra];
      const double v = double(x.iStart) + (double(x.iEnd) - double(x.iStart)) * double(k);
      const int32_t n = saturate32(std::llround(v));
      if (x.setI) guarded(engine_->log(), ownerOf(i), objectOf(targets_[i]), "tween setter", [&] { x.setI(n); });
      return true;
    }
    case Kind::Sequence: return true;
  }
  return true;
}

void TweenSystem::fire(uint32_t i, bool completion) {
  // Moved out while it runs, so the callback may replace or end it.
  std::function<void()>& slot = completion ? colds_[i].onComplete : colds_[i].onUpdate;
  if (!slot) return;
  std::function<void()> f = std::move(slot);
  slot = nullptr;
  const uint32_t gen = meta_[i].gen;
  guarded(engine_->log(), ownerOf(i), objectOf(targets_[i]), completion ? "tween completion" : "tween update", f);
  std::function<void()>& after = completion ? colds_[i].onComplete : colds_[i].onUpdate;
  if (meta_[i].gen == gen && !after) after = std::move(f);
}

void TweenSystem::finish(uint32_t i, double lead) {
  const uint32_t epoch = meta_[i].epoch;
  hot_[i].flags |= kDone;
  if (hot_[i].flags & kHasComplete) {
    // What the callback starts begins at the moment of this completion; never more than this frame ago.
    const double outer = lead_;
    lead_ = updating_ ? std::clamp(lead, 0.0, double(passDt_)) : 0.0;
    fire(i, true);
    lead_ = outer;
  }
  const uint16_t flags = hot_[i].flags;
  if (meta_[i].epoch == epoch && (flags & kAutoKill) && !(flags & kChild)) markDead(i);
}

// Back to the beginning: the target returns to its captured start, children in reverse so the first wins.
void TweenSystem::rewind(uint32_t i) {
  if (!(hot_[i].flags & kLive)) return;
  if (hot_[i].kind == Kind::Sequence) {
    const std::vector<uint32_t>& kids = extras_[meta_[i].extra].children;
    for (size_t k = kids.size(); k-- > 0;) rewind(kids[k]);
    meta_[i].cycle = 0;
  } else if ((hot_[i].flags & kCaptured) && !(hot_[i].flags & kRecapture)) {
    SceneObject* obj = nullptr;
    if (!targets_[i].null()) {
      obj = objectOf(targets_[i]);
      if (!obj || obj->destroyed()) {
        markDead(i);
        return;
      }
    }
    if (!apply(i, obj, 0.f)) return;
  }
  Hot& h = hot_[i];
  if (h.flags & kRecapture) clearFlag(h.flags, kCaptured);
  clearFlag(h.flags, kDone);
  elapsed_[i] = 0;
}

// ---- control ----------------------------------------------------------------------------------------

void TweenSystem::restartSlot(uint32_t i) {
  if ((hot_[i].flags & (kLive | kChild)) != kLive) return;
  ++meta_[i].epoch;
  rewind(i);
  if (!(hot_[i].flags & kLive)) return;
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
  if (key == 0) return 0;
  int touched = 0;
  const size_t n = order_.size();  // tweens made by callbacks meanwhile are not touched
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

size_t TweenSystem::count(std::string_view id) const {
  const uint32_t key = keyOf(id);
  if (key == 0) return 0;
  size_t n = 0;
  for (uint32_t i : order_)
    if (i != kNone && (hot_[i].flags & (kLive | kChild)) == kLive && meta_[i].key == key) ++n;
  return n;
}

void TweenSystem::clear() {
  for (uint32_t i : order_)
    if (i != kNone && !(hot_[i].flags & kChild)) markDead(i);
  if (updating_) return;  // the pass releases them
  for (uint32_t i : order_)
    if (i != kNone && !(hot_[i].flags & kChild)) release(i);
  order_.clear();
}

// ---- handle operations ------------------------------------------------------------------------------

void TweenSystem::setEase(TweenHandle h, Ease e) {
  if (valid(h)) hot_[h.index].ease = e;
}

void TweenSystem::setDelay(TweenHandle h, float seconds) {
  if (valid(h)) hot_[h.index].delay = std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f;
}

void TweenSystem::setId(TweenHandle h, std::string_view id) {
  if (valid(h)) meta_[h.index].key = intern(id);
}

void TweenSystem::setLoops(TweenHandle h, int32_t count, LoopType type) {
  if (!valid(h)) return;
  Hot& t = hot_[h.index];
  if (count < 0 && (t.flags & kChild)) {
    engine_->log().warning("tween: a tween in a sequence cannot loop forever; it plays once");
    count = 1;
  }
  const int32_t loops = count < 0 ? -1 : std::max(count, 1);
  meta_[h.index].loops = loops;
  if (loops != 1) t.flags |= kLooping;
  else clearFlag(t.flags, kLooping);
  // Sequences loop by restart only.
  if (type == LoopType::Yoyo && t.kind != Kind::Sequence) t.flags |= kYoyo;
  else clearFlag(t.flags, kYoyo);
}

void TweenSystem::setFlag(TweenHandle h, uint16_t flag, bool on) {
  if (!valid(h)) return;
  if (on) hot_[h.index].flags |= flag;
  else clearFlag(hot_[h.index].flags, flag);
}

void TweenSystem::setFrom(TweenHandle h, const Vec3& v) {
  if (!valid(h)) return;
  Hot& t = hot_[h.index];
  if (t.kind > Kind::Path || t.kind == Kind::Fade || t.kind == Kind::Float || t.kind == Kind::Counter) return;
  if (t.kind == Kind::WorldRotate) meta_[h.index].qStart = fromEulerDeg(v);
  else span_[h.index].start = v;
  t.flags |= kHasFrom;
}

void TweenSystem::setFrom(TweenHandle h, double v) {
  if (!valid(h)) return;
  Hot& t = hot_[h.index];
  if (t.kind == Kind::Counter) extras_[meta_[h.index].extra].iFrom = saturate32(std::llround(std::isfinite(v) ? v : 0.0));
  else if (t.kind == Kind::Fade || t.kind == Kind::Float) scalar_[h.index].start = static_cast<float>(v);
  else return;
  t.flags |= kHasFrom;
}

void TweenSystem::setOwner(TweenHandle h, const Component& c) {
  if (!valid(h)) return;
  owners_[h.index] = c.handleId();
  hot_[h.index].flags |= kHasOwner;
}

void TweenSystem::setCallback(TweenHandle h, bool completion, std::function<void()> f) {
  if (!valid(h)) return;
  const uint16_t flag = completion ? kHasComplete : kHasUpdate;
  if (f) hot_[h.index].flags |= flag;
  else clearFlag(hot_[h.index].flags, flag);
  (completion ? colds_[h.index].onComplete : colds_[h.index].onUpdate) = std::move(f);
}

void TweenSystem::playOne(TweenHandle h) {
  if (!valid(h) || (hot_[h.index].flags & (kChild | kPaused)) != kPaused) return;
  clearFlag(hot_[h.index].flags, kPaused);
  hold(h.index);
}

void TweenSystem::pauseOne(TweenHandle h) {
  if (valid(h) && !(hot_[h.index].flags & kChild)) hot_[h.index].flags |= kPaused;
}

void TweenSystem::restartOne(TweenHandle h) {
  if (valid(h)) restartSlot(h.index);
}

void TweenSystem::killOne(TweenHandle h) {
  if (valid(h)) markDead(h.index);
}

void TweenSystem::completeOne(TweenHandle h) {
  if (valid(h)) completeSlot(h.index);
}

bool TweenSystem::alive(TweenHandle h) const { return valid(h); }

bool TweenSystem::playing(TweenHandle h) const { return valid(h) && !(hot_[h.index].flags & (kPaused | kDone)); }

bool TweenSystem::completed(TweenHandle h) const { return valid(h) && (hot_[h.index].flags & kDone); }

void TweenSystem::addToSequence(TweenHandle seq, TweenHandle child, float at, bool append) {
  if (!valid(seq) || !valid(child)) return;
  Hot& q = hot_[seq.index];
  Hot& c = hot_[child.index];
  if (q.kind != Kind::Sequence || (q.flags & (kCaptured | kChild)) || elapsed_[seq.index] > 0 || seq == child ||
      (c.flags & (kCaptured | kChild)) || elapsed_[child.index] > 0) {
    engine_->log().warning("tween: a sequence takes tweens only before either has started, and a tween only once");
    return;
  }
  Meta& cm = meta_[child.index];
  if (cm.loops < 0) {
    engine_->log().warning("tween: a tween in a sequence cannot loop forever; it plays once");
    cm.loops = 1;
    clearFlag(c.flags, kLooping);
  }
  const float start = append ? q.duration : std::max(0.f, std::isfinite(at) ? at : 0.f);
  cm.seqStart = start;
  cm.parent = seq.index;
  c.flags |= kChild;
  q.duration = std::max(q.duration, start + span(c.delay, c.duration, cm.loops));
  extras_[meta_[seq.index].extra].children.push_back(child.index);
  // It leaves the top-level order; a tombstone keeps the indices of a running pass valid.
  for (size_t r = order_.size(); r-- > 0;)
    if (order_[r] == child.index) {
      order_[r] = kNone;
      break;
    }
}

void TweenSystem::addInterval(TweenHandle seq, float seconds, bool prepend) {
  if (!valid(seq) || hot_[seq.index].kind != Kind::Sequence) return;
  Hot& q = hot_[seq.index];
  if ((q.flags & kCaptured) || elapsed_[seq.index] > 0) {
    engine_->log().warning("tween: a sequence takes intervals only before it has started");
    return;
  }
  const float t = std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f;
  if (prepend)
    for (uint32_t c : extras_[meta_[seq.index].extra].children) meta_[c].seqStart += t;
  q.duration += t;
}

// ---- handles ----------------------------------------------------------------------------------------

template <class S> S TweenControl<S>::ease(Ease e) const { if (sys_) sys_->setEase(h_, e); return self(); }
template <class S> S TweenControl<S>::delay(float s) const { if (sys_) sys_->setDelay(h_, s); return self(); }
template <class S> S TweenControl<S>::id(std::string_view v) const { if (sys_) sys_->setId(h_, v); return self(); }
template <class S> S TweenControl<S>::loops(int32_t n, LoopType t) const { if (sys_) sys_->setLoops(h_, n, t); return self(); }
template <class S> S TweenControl<S>::relative(bool on) const { if (sys_) sys_->setFlag(h_, kRelative, on); return self(); }
template <class S> S TweenControl<S>::from(const Vec3& v) const { if (sys_) sys_->setFrom(h_, v); return self(); }
template <class S> S TweenControl<S>::from(double v) const { if (sys_) sys_->setFrom(h_, v); return self(); }
template <class S> S TweenControl<S>::autoKill(bool on) const { if (sys_) sys_->setFlag(h_, kAutoKill, on); return self(); }
template <class S> S TweenControl<S>::owner(const Component& c) const { if (sys_) sys_->setOwner(h_, c); return self(); }
template <class S> S TweenControl<S>::recapture(bool on) const { if (sys_) sys_->setFlag(h_, kRecapture, on); return self(); }
template <class S> S TweenControl<S>::onUpdate(std::function<void()> f) const { if (sys_) sys_->setCallback(h_, false, std::move(f)); return self(); }
template <class S> S TweenControl<S>::onComplete(std::function<void()> f) const { if (sys_) sys_->setCallback(h_, true, std::move(f)); return self(); }
template <class S> S TweenControl<S>::play() const { if (sys_) sys_->playOne(h_); return self(); }
template <class S> S TweenControl<S>::pause() const { if (sys_) sys_->pauseOne(h_); return self(); }
template <class S> S TweenControl<S>::restart() const { if (sys_) sys_->restartOne(h_); return self(); }
template <class S> void TweenControl<S>::kill() const { if (sys_) sys_->killOne(h_); }
template <class S> void TweenControl<S>::complete() const { if (sys_) sys_->completeOne(h_); }
template <class S> bool TweenControl<S>::alive() const { return sys_ && sys_->alive(h_); }
template <class S> bool TweenControl<S>::playing() const { return sys_ && sys_->playing(h_); }
template <class S> bool TweenControl<S>::completed() const { return sys_ && sys_->completed(h_); }

template class TweenControl<Tween>;
template class TweenControl<Sequence>;

Sequence Sequence::append(const Tween& t) const {
  if (sys_ && t.system() == sys_) sys_->addToSequence(h_, t.handle(), 0.f, true);
  return *this;
}
Sequence Sequence::insert(float at, const Tween& t) const {
  if (sys_ && t.system() == sys_) sys_->addToSequence(h_, t.handle(), at, false);
  return *this;
}
Sequence Sequence::appendInterval(float s) const {
  if (sys_) sys_->addInterval(h_, s, false);
  return *this;
}
Sequence Sequence::prependInterval(float s) const {
  if (sys_) sys_->addInterval(h_, s, true);
  return *this;
}

}  // namespace eng
