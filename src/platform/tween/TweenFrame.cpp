// The tween phase of the frame: the fast loops over plain tweens, then each other tween driven through its
// delay, cycles, callbacks and completion; sequences drive their children.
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
#include "platform/tween/TweenSystem.h"

namespace eng {

using namespace tween_slots;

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

}  // namespace eng
