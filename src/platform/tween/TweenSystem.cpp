#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Guard.h"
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
};

Vec3 xyz(const Vec4& v) { return Vec3(v.x, v.y, v.z); }
Vec4 vec4(const Vec3& v) { return Vec4(v.x, v.y, v.z, 0.f); }
Vec4 quatToVec(const Quat& q) { return Vec4(q.x, q.y, q.z, q.w); }
Quat vecToQuat(const Vec4& v) { return Quat(v.w, v.x, v.y, v.z); }

SceneObject* objectOf(HandleId id) { return static_cast<SceneObject*>(handles::resolve(id)); }
AlphaTarget* alphaOf(HandleId id) { return dynamic_cast<AlphaTarget*>(handles::resolve(id)); }

float span(float delay, float duration, int32_t loops) {
  return std::max(0.f, delay) + std::max(0.f, duration) * float(std::max(loops, 1));
}
}  // namespace

TweenSystem::TweenSystem(Engine& engine) : engine_(&engine) {}

TweenSystem::~TweenSystem() = default;

// ---- slots ------------------------------------------------------------------------------------------

TweenSystem::Slot* TweenSystem::find(TweenHandle h) {
  if (h.gen == 0 || h.index >= slots_.size()) return nullptr;
  Slot& s = slots_[h.index];
  return s.gen == h.gen && (s.flags & kLive) ? &s : nullptr;
}

const TweenSystem::Slot* TweenSystem::find(TweenHandle h) const { return const_cast<TweenSystem*>(this)->find(h); }

uint32_t TweenSystem::holdStamp() const {
  if (updating_) return tick_;                                  // the rest of this pass
  if (engine_->time().frame != lastFrame_) return tick_ + 1;  // this frame's tween phase is still to come
  return 0;
}

TweenHandle TweenSystem::make(Kind kind, const SceneObject* target, float duration) {
  uint32_t i;
  if (!free_.empty()) {
    i = free_.back();
    free_.pop_back();
  } else {
    i = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
    colds_.emplace_back();
  }
  Slot& s = slots_[i];
  uint32_t gen = s.gen;
  s = Slot{};
  s.gen = gen;
  s.kind = kind;
  s.duration = std::isfinite(duration) ? duration : 0.f;
  s.flags = kLive | kAutoKill;
  s.hold = holdStamp();
  if (target) s.target = target->handleId();
  order_.push_back(i);
  ++live_;
  return {i, gen};
}

uint32_t TweenSystem::extraOf(uint32_t i) {
  if (slots_[i].extra != kNone) return slots_[i].extra;
  uint32_t x;
  if (!freeExtras_.empty()) {
    x = freeExtras_.back();
    freeExtras_.pop_back();
  } else {
    x = static_cast<uint32_t>(extras_.size());
    extras_.emplace_back();
  }
  slots_[i].extra = x;
  return x;
}

void TweenSystem::markDead(uint32_t i) {
  Slot& s = slots_[i];
  if (!(s.flags & kLive)) return;
  s.flags &= static_cast<uint16_t>(~kLive);
  ++s.epoch;
  if (++s.gen == 0) s.gen = 1;
  --live_;
  if (s.kind == Kind::Sequence && s.extra != kNone) {
    const std::vector<uint32_t>& kids = extras_[s.extra].children;
    for (size_t k = 0; k < kids.size(); ++k) markDead(kids[k]);
  }
}

// Only at points where no callback of this slot is running: the update pass itself and clear().
void TweenSystem::release(uint32_t i) {
  markDead(i);
  Slot& s = slots_[i];
  if (s.extra != kNone) {
    Extra& x = extras_[s.extra];
    for (uint32_t c : x.children) release(c);
    x.getF = nullptr;
    x.setF = nullptr;
    x.getI = nullptr;
    x.setI = nullptr;
    x.points.clear();
    x.track.clear();
    x.lengths.clear();
    x.children.clear();
    freeExtras_.push_back(s.extra);
    s.extra = kNone;
  }
  Cold& c = colds_[i];
  c.onUpdate = nullptr;
  c.onComplete = nullptr;
  c.alpha = {};
  s.flags = 0;
  s.target = {};
  s.owner = {};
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

bool TweenSystem::gone(const Slot& s) const {
  if (!s.owner.null() && !handles::resolve(s.owner)) return true;
  if (s.target.null()) return false;
  const SceneObject* obj = objectOf(s.target);
  return !obj || obj->destroyed();
}

const Component* TweenSystem::ownerOf(uint32_t i) const {
  return static_cast<const Component*>(handles::resolve(slots_[i].owner));
}

// ---- making -----------------------------------------------------------------------------------------

Tween TweenSystem::move(SceneObject& target, const Vec3& to, float duration) {
  TweenHandle h = make(Kind::Move, &target, duration);
  slots_[h.index].goal = vec4(to);
  return Tween(this, h);
}

Tween TweenSystem::moveLocal(SceneObject& target, const Vec3& to, float duration) {
  TweenHandle h = make(Kind::LocalMove, &target, duration);
  slots_[h.index].goal = vec4(to);
  return Tween(this, h);
}

Tween TweenSystem::rotate(SceneObject& target, const Vec3& eulerDeg, float duration) {
  TweenHandle h = make(Kind::Rotate, &target, duration);
  slots_[h.index].goal = vec4(eulerDeg);
  return Tween(this, h);
}

Tween TweenSystem::rotateWorld(SceneObject& target, const Vec3& eulerDeg, float duration) {
  TweenHandle h = make(Kind::WorldRotate, &target, duration);
  slots_[h.index].goal = vec4(eulerDeg);
  return Tween(this, h);
}

Tween TweenSystem::scale(SceneObject& target, const Vec3& to, float duration) {
  TweenHandle h = make(Kind::Scale, &target, duration);
  slots_[h.index].goal = vec4(to);
  return Tween(this, h);
}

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
  slots_[h.index].goal.x = alpha;
  colds_[h.index].alpha = alphaTarget.handleId();
  return Tween(this, h);
}

Tween TweenSystem::value(std::function<float()> get, std::function<void(float)> set, float to, float duration) {
  TweenHandle h = make(Kind::Float, nullptr, duration);
  slots_[h.index].goal.x = to;
  Extra& x = extras_[extraOf(h.index)];
  x.getF = std::move(get);
  x.setF = std::move(set);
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

void TweenSystem::update(float dt) {
  if (updating_) return;
  if (!(dt > 0.f)) dt = 0.f;
  updating_ = true;
  ++tick_;
  lastFrame_ = engine_->time().frame;
  // Walks the tweens that exist now, compacting as it goes; tweens made by callbacks wait for the next pass.
  const size_t n = order_.size();
  size_t w = 0;
  for (size_t r = 0; r < n; ++r) {
    const uint32_t i = order_[r];
    if (i == kNone) continue;
    Slot& s = slots_[i];
    if (s.flags & kChild) continue;  // now driven by its sequence
    if (!(s.flags & kLive)) {
      release(i);
      continue;
    }
    order_[w++] = i;
    if (s.flags & (kPaused | kDone)) {
      if (gone(s)) {  // a held tween still ends with its target
        --w;
        release(i);
      }
      continue;
    }
    if (s.hold != tick_) s.elapsed += dt;
    drive(i, s.elapsed, false);
    if (!(slots_[i].flags & kLive) && order_[w - 1] == i) {
      --w;
      release(i);
    }
  }
  for (size_t r = n; r < order_.size(); ++r) order_[w++] = order_[r];
  order_.resize(w);
  updating_ = false;
}

void TweenSystem::drive(uint32_t i, double e, bool force) {
  if (slots_[i].kind == Kind::Sequence) {
    driveSequence(i, e, force);
    return;
  }
  Slot* s = &slots_[i];
  SceneObject* obj = nullptr;
  if (!s->target.null()) {
    obj = objectOf(s->target);
    if (!obj || obj->destroyed()) {
      markDead(i);
      return;
    }
  }
  if (!s->owner.null() && !handles::resolve(s->owner)) {
    markDead(i);
    return;
  }
  const uint32_t epoch = s->epoch;
  s->elapsed = e;
  double active = e - s->delay;
  if (active < -kEps && !force) return;
  if (!(s->flags & kCaptured)) {
    if (!capture(i, obj) || slots_[i].epoch != epoch) return;
    s = &slots_[i];
  }
  const double dur = s->duration;
  bool finished = force || dur <= 0.0 || (s->loops >= 0 && active >= dur * s->loops - kEps);
  float t;
  if (finished) {
    t = (s->flags & kYoyo) && s->loops > 0 && s->loops % 2 == 0 ? 0.f : 1.f;
  } else {
    if (active < 0) active = 0;
    double cycle = std::floor(active / dur);
    t = static_cast<float>((active - cycle * dur) / dur);
    if ((s->flags & kYoyo) && std::fmod(cycle, 2.0) != 0.0) t = 1.f - t;
    if (s->loops < 0 && cycle >= 2) s->elapsed -= (cycle - std::fmod(cycle, 2.0)) * dur;  // keeps parity
  }
  if (!apply(i, obj, applyEase(s->ease, t)) || slots_[i].epoch != epoch) return;
  if (slots_[i].flags & kHasUpdate) {
    fire(i, false);
    if (slots_[i].epoch != epoch || (slots_[i].flags & kPaused)) return;
  }
  if (finished) finish(i);
}

void TweenSystem::driveSequence(uint32_t i, double e, bool force) {
  Slot* s = &slots_[i];
  if (!s->owner.null() && !handles::resolve(s->owner)) {
    markDead(i);
    return;
  }
  const uint32_t epoch = s->epoch;
  s->elapsed = e;
  double active = e - s->delay;
  if (active < -kEps && !force) return;
  s->flags |= kCaptured;
  const double len = s->duration;
  bool finished = force || len <= 0.0 || (s->loops >= 0 && active >= len * s->loops - kEps);
  double at = len;
  if (!finished) {
    if (active < 0) active = 0;
    double cycle = std::floor(active / len);
    at = active - cycle * len;
    bool wrapped;
    if (s->loops < 0) {
      wrapped = cycle >= 1;
      if (wrapped) s->elapsed -= cycle * len;
    } else {
      wrapped = static_cast<int32_t>(cycle) != s->cycle;
      s->cycle = static_cast<int32_t>(cycle);
    }
    if (wrapped) {
      // Finish the cycle that ended so its completions run, then rewind for the new one.
      if (!runChildren(i, len, false, epoch)) return;
      const std::vector<uint32_t>& kids = extras_[slots_[i].extra].children;
      for (size_t k = kids.size(); k-- > 0;) rewind(kids[k]);
    }
  }
  if (!runChildren(i, at, force, epoch)) return;
  if (slots_[i].flags & kHasUpdate) {
    fire(i, false);
    if (slots_[i].epoch != epoch || (slots_[i].flags & kPaused)) return;
  }
  if (finished) finish(i);
}

bool TweenSystem::runChildren(uint32_t i, double at, bool force, uint32_t epoch) {
  const Extra& x = extras_[slots_[i].extra];  // a started sequence takes no new children
  for (size_t k = 0; k < x.children.size(); ++k) {
    const uint32_t c = x.children[k];
    const Slot& cs = slots_[c];
    if (!(cs.flags & kLive) || (cs.flags & kDone)) continue;
    double local = at - cs.seqStart;
    if (local < -kEps && !force) continue;
    drive(c, std::max(local, 0.0), force);
    if (slots_[i].epoch != epoch) return false;
  }
  return true;
}

bool TweenSystem::capture(uint32_t i, SceneObject* obj) {
  Slot& s = slots_[i];
  const bool from = s.flags & kHasFrom;
  const bool rel = s.flags & kRelative;
  Vec4 cur{0.f};
  switch (s.kind) {
    case Kind::Move:
    case Kind::Path: cur = vec4(obj->placement().position()); break;
    case Kind::LocalMove: cur = vec4(obj->placement().localPosition()); break;
    case Kind::Rotate: cur = vec4(obj->placement().localEulerDeg()); break;
    case Kind::WorldRotate: cur = quatToVec(obj->placement().rotation()); break;
    case Kind::Scale: cur = vec4(obj->placement().localScale()); break;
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
      if (!from) {
        const uint32_t epoch = s.epoch;
        Extra& x = extras_[s.extra];
        float v = 0.f;
        if (x.getF && !guarded(engine_->log(), ownerOf(i), "tween getter", [&] { v = x.getF(); })) return false;
        if (slots_[i].epoch != epoch) return false;
        cur.x = v;
      }
      break;
    case Kind::Counter: {
      const uint32_t epoch = s.epoch;
      Extra& x = extras_[s.extra];
      int32_t v = x.iFrom;
      if (!from && x.getI && !guarded(engine_->log(), ownerOf(i), "tween getter", [&] { v = x.getI(); })) return false;
      if (slots_[i].epoch != epoch) return false;
      x.iStart = v;
      x.iEnd = rel ? addSat(v, x.iGoal) : x.iGoal;
      break;
    }
    case Kind::Sequence: break;
  }
  Slot& t = slots_[i];
  if (!from) t.start = cur;
  switch (t.kind) {
    case Kind::WorldRotate: {
      Quat start = vecToQuat(t.start);
      Quat goal = fromEulerDeg(xyz(t.goal));
      t.delta = quatToVec(rel ? glm::normalize(start * goal) : goal);
      break;
    }
    case Kind::Rotate: {
      Vec4 end = rel ? t.start + t.goal : t.goal;
      if (!rel && !from)
        for (int a = 0; a < 3; ++a) t.start[a] += 360.f * std::round((end[a] - t.start[a]) / 360.f);
      t.delta = end - t.start;
      break;
    }
    case Kind::Path: {
      Extra& x = extras_[t.extra];
      x.track.clear();
      x.lengths.clear();
      const Vec3 origin = xyz(t.start);
      x.track.push_back(origin);
      x.lengths.push_back(0.f);
      for (const Vec3& p : x.points) {
        Vec3 q = rel ? origin + p : p;
        x.lengths.push_back(x.lengths.back() + glm::length(q - x.track.back()));
        x.track.push_back(q);
      }
      break;
    }
    case Kind::Counter: break;
    default: t.delta = (rel ? t.start + t.goal : t.goal) - t.start; break;
  }
  t.flags |= kCaptured;
  return true;
}

bool TweenSystem::apply(uint32_t i, SceneObject* obj, float k) {
  Slot& s = slots_[i];
  switch (s.kind) {
    case Kind::Move: obj->placement().setPosition(xyz(s.start) + xyz(s.delta) * k); return true;
    case Kind::LocalMove: obj->placement().setLocalPosition(xyz(s.start) + xyz(s.delta) * k); return true;
    case Kind::Scale: obj->placement().setLocalScale(xyz(s.start) + xyz(s.delta) * k); return true;
    case Kind::Rotate: obj->placement().setLocalEulerDeg(xyz(s.start) + xyz(s.delta) * k); return true;
    case Kind::WorldRotate: obj->placement().setRotation(glm::slerp(vecToQuat(s.start), vecToQuat(s.delta), k)); return true;
    case Kind::Path: {
      const Extra& x = extras_[s.extra];
      const float total = x.lengths.back();
      if (x.track.size() < 2 || !(total > 0.f)) {
        obj->placement().setPosition(k >= 1.f ? x.track.back() : x.track.front());
        return true;
      }
      const float d = total * k;
      size_t seg = std::upper_bound(x.lengths.begin(), x.lengths.end(), d) - x.lengths.begin();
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
      const float v = s.start.x + s.delta.x * k;
      guarded(engine_->log(), ownerOf(i), "tween alpha", [&] { a->setTweenAlpha(v); });
      return true;
    }
    case Kind::Float: {
      Extra& x = extras_[s.extra];
      const float v = s.start.x + s.delta.x * k;
      if (x.setF) guarded(engine_->log(), ownerOf(i), "tween setter", [&] { x.setF(v); });
      return true;
    }
    case Kind::Counter: {
      Extra& x = extras_[s.extra];
      const double v = double(x.iStart) + (double(x.iEnd) - double(x.iStart)) * double(k);
      const int32_t n = saturate32(std::llround(v));
      if (x.setI) guarded(engine_->log(), ownerOf(i), "tween setter", [&] { x.setI(n); });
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
  const uint32_t gen = slots_[i].gen;
  guarded(engine_->log(), ownerOf(i), completion ? "tween completion" : "tween update", f);
  std::function<void()>& after = completion ? colds_[i].onComplete : colds_[i].onUpdate;
  if (slots_[i].gen == gen && !after) after = std::move(f);
}

void TweenSystem::finish(uint32_t i) {
  Slot& s = slots_[i];
  const uint32_t epoch = s.epoch;
  s.flags |= kDone;
  if (s.flags & kHasComplete) fire(i, true);
  const Slot& t = slots_[i];
  if (t.epoch == epoch && (t.flags & kAutoKill) && !(t.flags & kChild)) markDead(i);
}

// Back to the beginning: the target returns to its captured start, children in reverse so the first wins.
void TweenSystem::rewind(uint32_t i) {
  Slot& s = slots_[i];
  if (!(s.flags & kLive)) return;
  if (s.kind == Kind::Sequence) {
    const std::vector<uint32_t>& kids = extras_[s.extra].children;
    for (size_t k = kids.size(); k-- > 0;) rewind(kids[k]);
    Slot& t = slots_[i];
    t.cycle = 0;
  } else if ((s.flags & kCaptured) && !(s.flags & kRecapture)) {
    SceneObject* obj = nullptr;
    if (!s.target.null()) {
      obj = objectOf(s.target);
      if (!obj || obj->destroyed()) {
        markDead(i);
        return;
      }
    }
    if (!apply(i, obj, 0.f)) return;
  }
  Slot& t = slots_[i];
  if (t.flags & kRecapture) t.flags &= static_cast<uint16_t>(~kCaptured);
  t.flags &= static_cast<uint16_t>(~kDone);
  t.elapsed = 0;
}

// ---- control ----------------------------------------------------------------------------------------

void TweenSystem::restartSlot(uint32_t i) {
  Slot& s = slots_[i];
  if (!(s.flags & kLive) || (s.flags & kChild)) return;
  ++s.epoch;
  rewind(i);
  Slot& t = slots_[i];
  if (!(t.flags & kLive)) return;
  t.flags &= static_cast<uint16_t>(~(kDone | kPaused));
  t.elapsed = 0;
  t.cycle = 0;
  t.hold = holdStamp();
}

void TweenSystem::completeSlot(uint32_t i) {
  const Slot& s = slots_[i];
  if (!(s.flags & kLive) || (s.flags & (kChild | kDone))) return;
  drive(i, s.elapsed, true);
}

template <class F>
int TweenSystem::forEachWithId(std::string_view id, F&& f) {
  const uint32_t key = keyOf(id);
  if (key == 0) return 0;
  int touched = 0;
  const size_t n = order_.size();  // tweens made by callbacks meanwhile are not touched
  for (size_t r = 0; r < n; ++r) {
    const uint32_t i = order_[r];
    if (i == kNone) continue;
    const Slot& s = slots_[i];
    if ((s.flags & kLive) && !(s.flags & kChild) && s.key == key) {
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
    Slot& s = slots_[i];
    if (s.flags & kPaused) {
      s.flags &= static_cast<uint16_t>(~kPaused);
      s.hold = holdStamp();
    }
  });
}

int TweenSystem::pause(std::string_view id) {
  return forEachWithId(id, [&](uint32_t i) { slots_[i].flags |= kPaused; });
}

int TweenSystem::kill(std::string_view id) {
  return forEachWithId(id, [&](uint32_t i) { markDead(i); });
}

int TweenSystem::complete(std::string_view id) {
  return forEachWithId(id, [&](uint32_t i) { completeSlot(i); });
}

bool TweenSystem::killTarget(uint32_t i, HandleId target) {
  Slot& s = slots_[i];
  if (!(s.flags & kLive)) return false;
  if (s.kind == Kind::Sequence) {
    bool any = false;
    const std::vector<uint32_t>& kids = extras_[s.extra].children;
    for (size_t k = 0; k < kids.size(); ++k) any = killTarget(kids[k], target) || any;
    return any;
  }
  if (!(s.target == target)) return false;
  markDead(i);
  return true;
}

int TweenSystem::kill(const SceneObject& target) {
  int touched = 0;
  for (uint32_t i : order_)
    if (i != kNone && !(slots_[i].flags & kChild) && killTarget(i, target.handleId())) ++touched;
  return touched;
}

size_t TweenSystem::count(std::string_view id) const {
  const uint32_t key = keyOf(id);
  if (key == 0) return 0;
  size_t n = 0;
  for (uint32_t i : order_)
    if (i != kNone && (slots_[i].flags & kLive) && !(slots_[i].flags & kChild) && slots_[i].key == key) ++n;
  return n;
}

void TweenSystem::clear() {
  for (uint32_t i : order_)
    if (i != kNone && !(slots_[i].flags & kChild)) markDead(i);
  if (updating_) return;  // the pass releases them
  for (uint32_t i : order_)
    if (i != kNone && !(slots_[i].flags & kChild)) release(i);
  order_.clear();
}

// ---- handle operations ------------------------------------------------------------------------------

void TweenSystem::setEase(TweenHandle h, Ease e) {
  if (Slot* s = find(h)) s->ease = e;
}

void TweenSystem::setDelay(TweenHandle h, float seconds) {
  if (Slot* s = find(h)) s->delay = std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f;
}

void TweenSystem::setId(TweenHandle h, std::string_view id) {
  if (Slot* s = find(h)) s->key = intern(id);
}

void TweenSystem::setLoops(TweenHandle h, int32_t count, LoopType type) {
  Slot* s = find(h);
  if (!s) return;
  if (count < 0 && (s->flags & kChild)) {
    engine_->log().warning("tween: a tween in a sequence cannot loop forever; it plays once");
    count = 1;
  }
  s->loops = count < 0 ? -1 : std::max(count, 1);
  // Sequences loop by restart only.
  if (type == LoopType::Yoyo && s->kind != Kind::Sequence) s->flags |= kYoyo;
  else s->flags &= static_cast<uint16_t>(~kYoyo);
}

void TweenSystem::setFlag(TweenHandle h, uint16_t flag, bool on) {
  if (Slot* s = find(h)) s->flags = on ? (s->flags | flag) : (s->flags & static_cast<uint16_t>(~flag));
}

void TweenSystem::setFrom(TweenHandle h, const Vec3& v) {
  Slot* s = find(h);
  if (!s || s->kind == Kind::Fade || s->kind == Kind::Float || s->kind == Kind::Counter || s->kind == Kind::Sequence) return;
  s->start = s->kind == Kind::WorldRotate ? quatToVec(fromEulerDeg(v)) : vec4(v);
  s->flags |= kHasFrom;
}

void TweenSystem::setFrom(TweenHandle h, double v) {
  Slot* s = find(h);
  if (!s) return;
  if (s->kind == Kind::Counter) {
    extras_[s->extra].iFrom = saturate32(std::llround(std::isfinite(v) ? v : 0.0));
  } else if (s->kind == Kind::Fade || s->kind == Kind::Float) {
    s->start.x = static_cast<float>(v);
  } else {
    return;
  }
  s->flags |= kHasFrom;
}

void TweenSystem::setOwner(TweenHandle h, const Component& c) {
  if (Slot* s = find(h)) s->owner = c.handleId();
}

void TweenSystem::setCallback(TweenHandle h, bool completion, std::function<void()> f) {
  Slot* s = find(h);
  if (!s) return;
  const uint16_t flag = completion ? kHasComplete : kHasUpdate;
  s->flags = f ? (s->flags | flag) : (s->flags & static_cast<uint16_t>(~flag));
  (completion ? colds_[h.index].onComplete : colds_[h.index].onUpdate) = std::move(f);
}

void TweenSystem::playOne(TweenHandle h) {
  Slot* s = find(h);
  if (!s || (s->flags & kChild) || !(s->flags & kPaused)) return;
  s->flags &= static_cast<uint16_t>(~kPaused);
  s->hold = holdStamp();
}

void TweenSystem::pauseOne(TweenHandle h) {
  Slot* s = find(h);
  if (s && !(s->flags & kChild)) s->flags |= kPaused;
}

void TweenSystem::restartOne(TweenHandle h) {
  if (find(h)) restartSlot(h.index);
}

void TweenSystem::killOne(TweenHandle h) {
  if (find(h)) markDead(h.index);
}

void TweenSystem::completeOne(TweenHandle h) {
  if (find(h)) completeSlot(h.index);
}

bool TweenSystem::alive(TweenHandle h) const { return find(h) != nullptr; }

bool TweenSystem::playing(TweenHandle h) const {
  const Slot* s = find(h);
  return s && !(s->flags & (kPaused | kDone));
}

bool TweenSystem::completed(TweenHandle h) const {
  const Slot* s = find(h);
  return s && (s->flags & kDone);
}

void TweenSystem::addToSequence(TweenHandle seq, TweenHandle child, float at, bool append) {
  Slot* q = find(seq);
  Slot* c = find(child);
  if (!q || !c) return;
  if (q->kind != Kind::Sequence || (q->flags & (kCaptured | kChild)) || q->elapsed > 0 || seq == child ||
      (c->flags & (kCaptured | kChild)) || c->elapsed > 0) {
    engine_->log().warning("tween: a sequence takes tweens only before either has started, and a tween only once");
    return;
  }
  if (c->loops < 0) {
    engine_->log().warning("tween: a tween in a sequence cannot loop forever; it plays once");
    c->loops = 1;
  }
  const float start = append ? q->duration : std::max(0.f, std::isfinite(at) ? at : 0.f);
  c->seqStart = start;
  c->parent = seq.index;
  c->flags |= kChild;
  q->duration = std::max(q->duration, start + span(c->delay, c->duration, c->loops));
  extras_[q->extra].children.push_back(child.index);
  // It leaves the top-level order; a tombstone keeps the indices of a running pass valid.
  for (size_t r = order_.size(); r-- > 0;)
    if (order_[r] == child.index) {
      order_[r] = kNone;
      break;
    }
}

void TweenSystem::addInterval(TweenHandle seq, float seconds, bool prepend) {
  Slot* q = find(seq);
  if (!q || q->kind != Kind::Sequence) return;
  if ((q->flags & kCaptured) || q->elapsed > 0) {
    engine_->log().warning("tween: a sequence takes intervals only before it has started");
    return;
  }
  const float t = std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f;
  if (prepend)
    for (uint32_t c : extras_[q->extra].children) slots_[c].seqStart += t;
  q->duration += t;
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
