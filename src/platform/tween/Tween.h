// Handles to tweens and sequences: small values (system, slot index, generation) whose option setters
// return the handle, so a tween reads like a sentence:
//   tweens.move(obj, to, 2.f).ease(Ease::Linear).id("ZoomOut").delay(1.f).onComplete([] { ... });
// A handle to a tween that has ended is inert: options and controls do nothing, queries read false.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/tween/Ease.h"

namespace eng {

class Component;
class TweenSystem;

struct TweenHandle {
  uint32_t index = 0;
  uint32_t gen = 0;  // 0: no tween
  bool operator==(const TweenHandle&) const = default;
};

template <class Self>
class TweenControl {
 public:
  TweenControl() = default;
  TweenControl(TweenSystem* system, TweenHandle handle) : sys_(system), h_(handle) {}

  // ---- options (set them before the tween's first update) ----
  Self ease(Ease e) const;
  Self delay(float seconds) const;  // before the first cycle only; played again by restart
  Self id(std::string_view identifier) const;
  // count: cycles in all (1 plays once), -1 forever.
  Self loops(int32_t count, LoopType type = LoopType::Restart) const;
  Self relative(bool on = true) const;  // end = start + the given value
  Self from(const Vec3& start) const;   // start here instead of at the target's value
  Self from(double start) const;        // alpha, value and counter tweens
  Self autoKill(bool on) const;         // off: kept after completion, so it can be restarted
  Self owner(const Component& owner) const;  // ends with this component (use it when callbacks capture it)
  Self recapture(bool on = true) const; // read the start anew at every restart
  Self onUpdate(std::function<void()> callback) const;
  Self onComplete(std::function<void()> callback) const;

  // ---- control ----
  Self play() const;
  Self pause() const;
  Self restart() const;
  void kill() const;      // ends it where it is, without completion
  void complete() const;  // jumps to the end: update and completion callbacks run

  bool alive() const;
  bool playing() const;    // alive, not paused, not completed
  bool completed() const;  // alive and its completion has run (tweens kept with autoKill(false))
  TweenHandle handle() const { return h_; }
  TweenSystem* system() const { return sys_; }

 protected:
  Self self() const { return static_cast<const Self&>(*this); }
  TweenSystem* sys_ = nullptr;
  TweenHandle h_;
};

class Tween : public TweenControl<Tween> {
 public:
  using TweenControl::TweenControl;
};

// A timeline of tweens and intervals; it drives its children. Build it before its first update: a
// sequence that has started, or a tween that has started or already belongs to a sequence, is refused
// with a warning line. Child options (ease, delay, loops, callbacks) hold inside the sequence; child
// controls other than kill are ignored, since the sequence drives them. Sequences loop by restart only.
class Sequence : public TweenControl<Sequence> {
 public:
  using TweenControl::TweenControl;
  Sequence append(const Tween& tween) const;
  Sequence appendInterval(float seconds) const;
  Sequence prependInterval(float seconds) const;  // shifts everything already in it
  Sequence insert(float at, const Tween& tween) const;
  operator Tween() const { return Tween(sys_, h_); }
};

}  // namespace eng
