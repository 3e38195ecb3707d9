// What a tween handle asks of the system (settings, play, pause, restart, kill, complete) and sequences
// built from tweens and intervals.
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

// ---- handle operations ------------------------------------------------------------------------------

void TweenSystem::setEase(TweenHandle h, Ease e) {
  if (valid(h)) hot_[h.index].ease = e;
}

void TweenSystem::setDelay(TweenHandle h, float seconds) {
  // Negative, NaN and infinite delays become 0, which keeps the length of a parent sequence
  // finite.
  if (valid(h)) hot_[h.index].delay = std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f;
}

void TweenSystem::setId(TweenHandle h, std::string_view id) {
  // An empty id interns to key 0, which the lookups by id treat as no id, so it takes the tag off.
  if (valid(h)) meta_[h.index].key = intern(id);
}

void TweenSystem::setLoops(TweenHandle h, int32_t count, LoopType type) {
  if (!valid(h)) return;
  Hot& t = hot_[h.index];
  // Covers loops() called after the tween joined a sequence; addToSequence() makes the same
  // correction for the other order.
  if (count < 0 && (t.flags & kChild)) {
    engine_->log().warning("tween: a tween in a sequence cannot loop forever; it plays once");
    count = 1;
  }
  // Any negative count becomes -1 for endless: -5 gives -1, 0 gives 1 and 3 stays 3. Only 1 leaves
  // kLooping off.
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
  // The first test leans on the order in which Kind is declared. Fade, Float and Counter start
  // from a single number and go through the other overload.
  if (t.kind > Kind::Path || t.kind == Kind::Fade || t.kind == Kind::Float || t.kind == Kind::Counter) return;
  if (t.kind == Kind::WorldRotate) meta_[h.index].qStart = fromEulerDeg(v);
  else span_[h.index].start = v;
  t.flags |= kHasFrom;
}

void TweenSystem::setFrom(TweenHandle h, double v) {
  if (!valid(h)) return;
  Hot& t = hot_[h.index];
  // counter() has already given the slot its extra, so the index holds. Rounding comes before the
  // clamp to 32 bits: 2.6 becomes 3, and NaN becomes 0.
  if (t.kind == Kind::Counter) extras_[meta_[h.index].extra].iFrom = saturate32(std::llround(std::isfinite(v) ? v : 0.0));
  else if (t.kind == Kind::Fade || t.kind == Kind::Float) scalar_[h.index].start = static_cast<float>(v);
  else return;
  t.flags |= kHasFrom;
}

void TweenSystem::setOwner(TweenHandle h, const Component& c) {
  if (!valid(h)) return;
  // Keeps the id rather than a pointer, so gone() can find out later that the component no longer
  // exists. The flag tells a vanished owner from none at all.
  owners_[h.index] = c.handleId();
  hot_[h.index].flags |= kHasOwner;
}

void TweenSystem::setCallback(TweenHandle h, bool completion, std::function<void()> f) {
  if (!valid(h)) return;
  const uint16_t flag = completion ? kHasComplete : kHasUpdate;
  // f is tested before the move below can empty it. Passing an empty function removes the callback
  // and its flag.
  if (f) hot_[h.index].flags |= flag;
  else clearFlag(hot_[h.index].flags, flag);
  (completion ? colds_[h.index].onComplete : colds_[h.index].onUpdate) = std::move(f);
}

void TweenSystem::playOne(TweenHandle h) {
  // Goes on only for a paused top-level tween; a child is left to its sequence, and holding a
  // tween that already runs would cost it a step.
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
  // Works on children too. markDead() ends the handle at once but leaves the callbacks in place,
  // so a callback may kill its own tween.
  if (valid(h)) markDead(h.index);
}

void TweenSystem::completeOne(TweenHandle h) {
  if (valid(h)) completeSlot(h.index);
}

bool TweenSystem::alive(TweenHandle h) const { return valid(h); }

bool TweenSystem::playing(TweenHandle h) const { return valid(h) && !(hot_[h.index].flags & (kPaused | kDone)); }

// False once the slot is dead, even if the tween had finished.
bool TweenSystem::completed(TweenHandle h) const { return valid(h) && (hot_[h.index].flags & kDone); }

void TweenSystem::addToSequence(TweenHandle seq, TweenHandle child, float at, bool append) {
  if (!valid(seq) || !valid(child)) return;
  Hot& q = hot_[seq.index];
  Hot& c = hot_[child.index];
  // A slot can have one parent. Either a captured start or elapsed time counts as started, and a
  // sequence that is already a child takes nothing more.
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
  // Append starts where the sequence now ends, trailing intervals included.
  const float start = append ? q.duration : std::max(0.f, std::isfinite(at) ? at : 0.f);
  cm.seqStart = start;
  cm.parent = seq.index;
  c.flags |= kChild;
  // At duration 2, appending a tween with delay 0.5, duration 1 and 2 loops gives 2 + 0.5 + 2 =
  // 4.5. Inserting a one second tween at 0 leaves 2.
  q.duration = std::max(q.duration, start + span(c.delay, c.duration, cm.loops));
  extras_[meta_[seq.index].extra].children.push_back(child.index);
  // It leaves the top-level order; a tombstone keeps the indices of a running pass valid.
  for (size_t r = order_.size(); r-- > 0;)
    if (order_[r] == child.index) {
      // Code walking order_ tests for kNone before using an entry as an index.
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
  // Prepending 0.5 moves children from 0 and 2 to 0.5 and 2.5. An appended interval only lengthens
  // the sequence, so the next append() starts after the gap.
  if (prepend)
    for (uint32_t c : extras_[meta_[seq.index].extra].children) meta_[c].seqStart += t;
  q.duration += t;
}

// ---- handles ----------------------------------------------------------------------------------------

template <class S> S TweenControl<S>::ease(Ease e) const { if (sys_) sys_->setEase(h_, e); return self(); }
// Without a system, as in the empty Tween a failed fade() returns, the calls in a chain do
// nothing.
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

// The member bodies stand in this source file, so both handle types are instantiated here for
// other files to link against.
template class TweenControl<Tween>;
template class TweenControl<Sequence>;

Sequence Sequence::append(const Tween& t) const {
  // A slot index means something only in the system that made it, so a tween from another system
  // is ignored.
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
