// The engine's tweens: placements, alphas, values and counters interpolated over time, with sequences,
// identifiers and control by identifier, target or handle. Updated once per frame with scaled time.
//
// Timing rules:
// - A tween made (or restarted, or played) during a frame before the tween phase starts at that phase with
//   nothing elapsed: it captures its start and shows it, and time runs from the next frame. One made between
//   frames (scene load, tests driving update() directly) is advanced by the next update.
// - One made or restarted by a completion callback starts at the moment that completion fell, which lies
//   within the frame: the part of the frame after that moment counts, so a chain of tweens keeps its
//   length at any frame rate instead of losing up to a frame at every stage.
// - The start value is read once, when the delay first ends (a from-value replaces it); a relative end is
//   start + value, fixed then. Restart rewinds the target to that captured start at once and plays again
//   with the delay; it re-reads nothing, unless the tween was built with recapture(), which reads the start
//   again when the delay ends.
// - A zero or negative duration completes at its first update past its delay: end value, update
//   callback, completion callback.
// - Tweens run on inactive objects. A tween whose target object or owner component is gone (or marked for
//   destruction) is removed silently, with no callbacks.
// - Callbacks run inside the fault boundary and may make, pause, restart or kill tweens (their own too)
//   and destroy objects. A tween paused from its own update callback does not complete until played again.
// - Control by identifier applies to top-level tweens and sequences (children follow their sequence), including
//   the tweens of scene tween sets, which are kept after completion.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

namespace eng {

class Engine;
class SceneObject;
class Component;

// Grows in fixed blocks, so an element never moves: a setter stored here may run while tweens are made.
template <class T, size_t Shift = 8>
class StableSlots {
 public:
  T& operator[](size_t i) { return blocks_[i >> kShift][i & kMask]; }
  const T& operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }
  size_t size() const { return size_; }
  void emplace_back() {
    if (size_ == blocks_.size() << kShift) blocks_.push_back(std::make_unique<T[]>(kBlock));
    ++size_;
  }
  // Makes the blocks for n elements now; those past size() are default-made and wait there.
  void reserve(size_t n) {
    if (blocks_.capacity() < (n + kMask) >> kShift) blocks_.reserve((n + kMask) >> kShift);
    while (blocks_.size() << kShift < n) blocks_.push_back(std::make_unique<T[]>(kBlock));
  }
  size_t capacity() const { return blocks_.size() << kShift; }

 private:
  static constexpr size_t kShift = Shift, kBlock = size_t(1) << kShift, kMask = kBlock - 1;
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;
};

class TweenSystem {
 public:
  explicit TweenSystem(Engine& engine);
  ~TweenSystem();
  // Room for this many tweens alive at once, and for this many sequences, paths and function tweens, made
  // ahead so that play up to there takes no memory (the engine makes room for a busy scene's worth).
  void reserve(size_t tweens, size_t extras);
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  // ---- making tweens (default ease out-quadratic, played at once, killed after completion) ----
  Tween move(SceneObject& target, const Vec3& worldPosition, float duration);
  Tween moveLocal(SceneObject& target, const Vec3& localPosition, float duration);
  Tween rotate(SceneObject& target, const Vec3& localEulerDeg, float duration);  // per-axis shortest way
  Tween rotateWorld(SceneObject& target, const Vec3& worldEulerDeg, float duration);  // spherical
  Tween scale(SceneObject& target, const Vec3& localScale, float duration);
  Tween scale(SceneObject& target, float uniformScale, float duration);
  // Alpha of the first component implementing AlphaTarget (an inert handle and a warning when none does).
  Tween fade(SceneObject& target, float alpha, float duration);
  Tween fade(Component& alphaTarget, float alpha, float duration);
  Tween value(std::function<float()> get, std::function<void(float)> set, float to, float duration);
  // Writes the float in place, the cheapest tween there is. The float must outlive the tween: when it lives in
  // a component, give that component as owner() so the tween ends with it.
  Tween value(float& target, float to, float duration);
  // Every value set is the nearest whole number (halves away from zero).
  Tween counter(std::function<int32_t()> get, std::function<void(int32_t)> set, int32_t to, float duration);
  // From where the target is through world points, linear segments, speed even along the length.
  Tween path(SceneObject& target, std::span<const Vec3> worldPoints, float duration);
  Sequence sequence();

  // ---- control; each returns how many tweens it touched ----
  int restart(std::string_view id);
  int play(std::string_view id);
  int pause(std::string_view id);
  int kill(std::string_view id);
  int complete(std::string_view id);
  int kill(const SceneObject& target);  // every tween moving it, in sequences too

  size_t liveCount() const { return live_; }
  size_t count(std::string_view id) const;  // live top-level tweens with this identifier

  // ---- driven by the engine ----
  void update(float dt);  // phase 6 of the frame, scaled time
  void clear();           // scene reload: every tween goes, without callbacks

 private:
  template <class>
  friend class TweenControl;
  friend class Sequence;

  // Placement kinds first: the frame loop's fast path takes Kind <= Scale.
  enum class Kind : uint8_t { Move, LocalMove, Scale, Rotate, WorldRotate, Fade, Float, Counter, Path, Sequence };

  // What the frame loops read, split by kind so that each loop walks dense arrays holding only what it reads:
  // every tween's Hot (16 B), then a placement's Span or a float's Scalar, and the address it writes to.
  // All are read-only there; the time they write lives in elapsed_, the handles they check in targets_ and
  // owners_.
  struct Hot {
    float delay = 0, duration = 0, invDuration = 0;
    uint16_t flags = 0;
    Kind kind = Kind::Move;
    Ease ease = kDefaultEase;
  };
  struct Span {  // placements and paths
    Vec3 start{0.f};  // captured start
    Vec3 delta{0.f};  // end - start
  };
  struct Scalar {  // alphas and floats
    float start = 0, delta = 0;
  };
  // The rest, read by handles, control and the slow path.
  struct Meta {
    Vec3 goal{0.f};  // the end as given (an offset when relative)
    Quat qStart{1.f, 0.f, 0.f, 0.f}, qEnd{1.f, 0.f, 0.f, 0.f};  // world rotation
    int32_t loops = 1;
    int32_t cycle = 0;  // sequences: the cycle its children are in
    float seqStart = 0;  // children: where it starts in its sequence
    uint32_t gen = 1, epoch = 0, hold = 0, key = 0;
    uint32_t parent = ~0u, extra = ~0u;
    float lead = 0;  // made or restarted by a completion: how long ago in this frame that completion fell
  };
  struct Cold {
    std::function<void()> onUpdate, onComplete;
    HandleId alpha;  // the AlphaTarget component
  };
  struct Extra {
    std::function<float()> getF;
    std::function<int32_t()> getI;
    std::function<void(int32_t)> setI;
    int32_t iStart = 0, iEnd = 0, iGoal = 0, iFrom = 0;
    std::vector<Vec3> points, track;  // path: as given; start then points, in world space
    std::vector<float> lengths;       // path: distance along the track at each track point
    std::vector<uint32_t> children;   // sequence
  };
  struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  bool valid(TweenHandle h) const;
  TweenHandle make(Kind kind, SceneObject* target, float duration);
  Tween placementTween(Kind kind, SceneObject& target, const Vec3& goal, float duration);
  uint32_t extraOf(uint32_t i);
  uint32_t holdStamp() const;
  void hold(uint32_t i);
  uint32_t intern(std::string_view id);
  uint32_t keyOf(std::string_view id) const;
  template <class F>
  int forEachWithId(std::string_view id, F&& f);
  bool gone(uint32_t i) const;
  const Component* ownerOf(uint32_t i) const;

  bool fastProgress(uint32_t i, double dt, bool divide, double& e, float& k) const;
  static void place(Kind kind, SceneObject& obj, const Span& s, float k);
  size_t runPlacements(size_t r, size_t n, size_t& w, double dt);
  size_t runFloats(size_t r, size_t n, size_t& w, double dt);
  size_t runSetters(size_t r, size_t n, size_t& w, double dt);
  void drive(uint32_t i, double elapsed, bool force);
  void driveSequence(uint32_t i, double elapsed, bool force);
  bool runChildren(uint32_t i, double at, bool force, uint32_t epoch);
  bool capture(uint32_t i, SceneObject* obj);
  bool apply(uint32_t i, SceneObject* obj, float k);
  void finish(uint32_t i, double lead);
  void fire(uint32_t i, bool completion);
  void rewind(uint32_t i);
  void markDead(uint32_t i);
  void release(uint32_t i);
  void restartSlot(uint32_t i);
  void completeSlot(uint32_t i);
  bool killTarget(uint32_t i, HandleId target);

  // handle operations
  void setEase(TweenHandle h, Ease e);
  void setDelay(TweenHandle h, float s);
  void setId(TweenHandle h, std::string_view id);
  void setLoops(TweenHandle h, int32_t count, LoopType type);
  void setFlag(TweenHandle h, uint16_t flag, bool on);
  void setFrom(TweenHandle h, const Vec3& v);
  void setFrom(TweenHandle h, double v);
  void setOwner(TweenHandle h, const Component& c);
  void setCallback(TweenHandle h, bool completion, std::function<void()> f);
  void playOne(TweenHandle h);
  void pauseOne(TweenHandle h);
  void restartOne(TweenHandle h);
  void killOne(TweenHandle h);
  void completeOne(TweenHandle h);
  bool alive(TweenHandle h) const;
  bool playing(TweenHandle h) const;
  bool completed(TweenHandle h) const;
  void addToSequence(TweenHandle seq, TweenHandle child, float at, bool append);
  void addInterval(TweenHandle seq, float seconds, bool prepend);

  Engine* engine_;
  std::vector<Hot> hot_;
  std::vector<Span> span_;
  std::vector<Scalar> scalar_;
  std::vector<void*> addr_;  // per slot: the float a bound float tween writes
  std::vector<double> elapsed_;  // per slot: seconds since its beginning, delay included
  std::vector<HandleId> targets_, owners_;  // per slot: the object it moves, the component it ends with
  StableSlots<std::function<void(float)>> setters_;  // per slot: the setter of a float tween through functions
  std::vector<Meta> meta_;
  StableSlots<Cold> colds_;    // stable addresses: callbacks run in place while tweens are made
  StableSlots<Extra, 5> extras_;
  std::vector<uint32_t> order_;  // top-level slots in the order they were made
  std::vector<uint32_t> free_, freeExtras_;
  std::unordered_map<std::string, uint32_t, StringHash, std::equal_to<>> keys_;
  std::vector<std::string> names_{""};
  size_t live_ = 0;
  uint32_t tick_ = 0;
  int64_t lastFrame_ = 0;
  bool updating_ = false;
  float passDt_ = 0;
  double lead_ = 0;  // while a completion callback runs: how far this frame's time has passed its moment
};

}  // namespace eng
