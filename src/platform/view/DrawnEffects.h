// Looks that move without touching game state: a spin and bob, a limb's swing while its character walks,
// and a burst of particles when an object comes into play. The renderer reads them; a headless run has
// nothing to draw and they cost nothing there beyond the queued bursts.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

// Turns its object about its up axis and bobs it, as drawn (its placement stays where the game put it).
class Spin : public Component {
 public:
  float degreesPerSecond = 90.f;
  float bobHeight = 0.f;   // metres, up and down about the placed height
  float bobPerSecond = 1.f;

  static void describe(TypeBuilder<Spin>& t);
  // The drawn offset at this game time.
  Mat4 pose(float time) const;
};

// Swings its object about its local X axis while the nearest animator above it is in a walking state.
class LimbSwing : public Component {
 public:
  float degrees = 35.f;  // each way
  float phase = 0.f;     // turns: 0.5 for the opposite limb
  float stepsPerSecond = 1.6f;

  static void describe(TypeBuilder<LimbSwing>& t);
  Mat4 pose(float time) const;
};

class Animator;

// One pose of a part for the states whose names start with `state` ("" matches any): a rotation (Euler degrees
// about X, then Y, then Z) and an offset, with a swing about each axis back and forth `perSecond` times a second.
struct PoseEntry {
  std::string state;
  Vec3 rotation{0.f};
  Vec3 offset{0.f};
  Vec3 swing{0.f};
  float perSecond = 1.6f;
  float phase = 0.f;  // turns

  static void describe(RecordBuilder<PoseEntry>& r);
};

// Poses a part of a character (an arm, the head) by the state of the nearest animator above it, easing from
// the last state's pose into the new one. Drawn only: the object's placement stays as it is.
class StatePose : public Component {
 public:
  static constexpr float kBlendSeconds = 0.18f;
  std::vector<PoseEntry> poses;

  static void describe(TypeBuilder<StatePose>& t);
  // The first entry for the state, or null.
  const PoseEntry* find(const std::string& state) const;
  Mat4 pose(const Animator& animator, float time) const;
};

// Draws its object (and what is under it) only while the nearest animator above is in one of these states
// (names that start with an entry): a face's expression, a prop held in one pose.
class StateShow : public Component {
 public:
  std::vector<std::string> states;

  static void describe(TypeBuilder<StateShow>& t);
  bool shows(const std::string& state) const;
};

// A level's sky and light: puts these colours on the main camera when its object comes into play. A sun or
// ambient colour left transparent keeps the renderer's own.
class SkyColors : public Component {
 public:
  Color top{0.24f, 0.61f, 0.94f, 1.f};
  Color horizon{0.75f, 0.9f, 1.f, 1.f};
  Color sun{0.f, 0.f, 0.f, 0.f};
  Color ambient{0.f, 0.f, 0.f, 0.f};

  static void describe(TypeBuilder<SkyColors>& t);
  void onActivate() override;
};

// Shakes the drawn view of its camera for a moment (a hit): the camera object itself does not move.
class CameraShake : public Component {
 public:
  float strength = 0.12f;  // metres at the start, easing out
  float duration = 0.3f;   // seconds
  float kickStrength = 0.1f;  // metres of the kick's dip and push back
  float kickDuration = 0.25f;

  static void describe(TypeBuilder<CameraShake>& t);
  void Shake();
  // A single short knock (a bad gate): the view dips and pulls back once, then settles.
  void Kick();
  // The view's offset in camera space at this game time (zero when still).
  Vec3 offset(float time) const;

 private:
  Vec3 shakeOffset(float time) const;
  float start_ = -1.f;
  float kickStart_ = -1.f;
};

// A drawn flourish of a character's model: a hop with a full turn (a new stage), a squash and stretch
// (a gate passed). Only the drawing moves: the object's placement, its body and the trace stay as they are.
class Flourish : public Component {
 public:
  float hopHeight = 0.7f;     // metres at the top of the hop
  float hopDuration = 0.55f;  // seconds
  float squashAmount = 0.22f; // the share the model flattens by at first, then stretches back through
  float squashDuration = 0.3f;

  static void describe(TypeBuilder<Flourish>& t);
  void Hop();
  void Squash();
  // The drawn offset at this game time (identity when still).
  Mat4 pose(float time) const;

 private:
  float hopStart_ = -1.f;
  float squashStart_ = -1.f;
};

// A drawn look over the shoulder: the object turns about its up axis by `degrees` and back, one side and
// then the other on each call, so a runner seen from behind shows its face on a good moment. The head and
// the body each carry one (the body turning less), called together.
class Glance : public Component {
 public:
  float degrees = 90.f;
  float duration = 0.8f;  // seconds: a quick turn, a hold, a turn back

  static void describe(TypeBuilder<Glance>& t);
  void Look();
  // The drawn turn at this game time (identity when still).
  Mat4 pose(float time) const;

 private:
  float start_ = -1.f;
  float side_ = -1.f;
};

// On the main camera: world labels read full up to `fullWithin` metres ahead and fade out by `goneBeyond`,
// so only the next rows of signs are read and the far ones do not stack into a jumble.
// A label whose sign would reach past the screen's side (or top or bottom) fades out first: from `edgeFrom` of
// the way from the screen's middle to its edge, gone at the edge, so no letters are ever cut by it. Upwards
// it is gone from `topAt` (fading from `topFrom`), where the HUD's band begins: a sign never slides under the
// meter's labels.
class LabelFade : public Component {
 public:
  float fullWithin = 22.f;
  float goneBeyond = 34.f;
  float edgeFrom = 0.9f;
  float topFrom = 0.9f;
  float topAt = 1.f;

  static void describe(TypeBuilder<LabelFade>& t);
  // The share of a label's alpha drawn at this depth along the view (metres ahead of the camera).
  float alphaAt(float depth) const;
  // The share drawn for a sign of this half width and half height (its own units) placed by `world`, seen
  // through `viewProjection`: 0 once a corner reaches the screen's edge or the sign is behind the eye.
  float edgeAlphaAt(const Mat4& viewProjection, const Mat4& world, float halfWidth, float halfHeight) const;
};

// Fades its object and everything under it out as drawn once it comes nearer the camera than `fadeFrom`
// metres (gone at `goneAt`): a gate the character has passed leaves the view instead of sweeping over it.
// Its world labels may leave earlier (`labelsFrom` to `labelsGoneAt`, off while `labelsFrom` is 0): a sign's
// title and amount have been read by then, and a nearing sign's letters would grow past the screen's edges.
class PassFade : public Component {
 public:
  float fadeFrom = 10.8f;  // about the character's own depth behind the follow camera
  float goneAt = 9.2f;
  float labelsFrom = 0.f;
  float labelsGoneAt = 0.f;

  static void describe(TypeBuilder<PassFade>& t);
  float alphaAt(float depth) const;
  // The share of its labels' alpha drawn at this depth (on top of alphaAt).
  float labelAlphaAt(float depth) const;
};

struct BurstRequest {
  Vec3 position{0.f};
  Color color{1.f};
  int count = 24;
  float speed = 4.f, lifetime = 0.8f, size = 0.25f, gravity = 9.8f;
  uint64_t seed = 1;
  double time = 0.0;  // game time of the request: a frame drawn later shows the burst that far on
  bool confetti = false;
};

// Throws one burst of particles at its object each time the object becomes active in the scene.
class ParticleBurst : public Component {
 public:
  Color color{1.f};
  int count = 24;
  float speed = 4.f;
  float lifetime = 0.8f;
  float size = 0.25f;
  float gravity = 9.8f;
  Vec3 offset{0.f};
  bool confetti = false;  // tumbling paper strips that flutter down, instead of discs

  static void describe(TypeBuilder<ParticleBurst>& t);
  void onActivate() override;
  // Another burst at the object's position now (wired to an event such as a gate passed).
  void Burst();
};

// Bursts asked for since the renderer last took them (capped, so a headless run does not grow without end).
class BurstQueue : public EngineModule {
 public:
  static constexpr size_t kMax = 256;
  explicit BurstQueue(Engine&) { pending_.reserve(kMax); }
  static BurstQueue& of(Engine& engine) { return engine.module<BurstQueue>(); }
  void push(const BurstRequest& r);
  // Hands the waiting bursts over and empties the queue.
  void take(std::vector<BurstRequest>& out);
  void sceneCleared() override { pending_.clear(); }

 private:
  std::vector<BurstRequest> pending_;
  uint64_t next_ = 1;
};

}  // namespace eng
