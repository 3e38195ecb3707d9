/*
 * Works out drawn motion and fades from a time, a depth or an animator state, mostly without
 * keeping anything between calls. The effects set off by a call store only their start time,
 * negative until the first call, and return no movement outside their duration. Callers must
 * therefore pass game time, the clock those starts are taken from. Bursts are copied into a queue
 * that is emptied by whoever draws them, while sky colours are written straight onto the main
 * camera.
 */
#include "platform/view/DrawnEffects.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/SceneObject.h"
#include "platform/view/Animator.h"
#include "platform/view/Camera.h"

namespace eng {

namespace {
constexpr float kTwoPi = 6.2831853f;
}

void Spin::describe(TypeBuilder<Spin>& t) {
  t.setting("degreesPerSecond", &Spin::degreesPerSecond).setting("bobHeight", &Spin::bobHeight).setting("bobPerSecond", &Spin::bobPerSecond);
}

Mat4 Spin::pose(float time) const {
  // Wrapped so a long run keeps its precision.
  float turn = std::fmod(degreesPerSecond * time, 360.f);
  // Only the fraction of a bob matters to the sine: 2.25 bobs wrap to 0.25, a quarter turn, which
  // gives the full bobHeight.
  float bob = bobHeight * std::sin(std::fmod(time * bobPerSecond, 1.f) * kTwoPi);
  return glm::rotate(glm::translate(Mat4(1.f), Vec3(0.f, bob, 0.f)), glm::radians(turn), Vec3(0.f, 1.f, 0.f));
}

void LimbSwing::describe(TypeBuilder<LimbSwing>& t) {
  t.setting("degrees", &LimbSwing::degrees).setting("phase", &LimbSwing::phase).setting("stepsPerSecond", &LimbSwing::stepsPerSecond);
}

Mat4 LimbSwing::pose(float time) const {
  // The phase is added in turns after the wrap, so 0.5 flips the sign: where one limb is at +35
  // degrees its opposite is at -35.
  float a = degrees * std::sin((std::fmod(time * stepsPerSecond, 1.f) + phase) * kTwoPi);
  return glm::rotate(Mat4(1.f), glm::radians(a), Vec3(1.f, 0.f, 0.f));
}

void PoseEntry::describe(RecordBuilder<PoseEntry>& r) {
  r.field("state", &PoseEntry::state)
      .field("rotation", &PoseEntry::rotation)
      .field("offset", &PoseEntry::offset)
      .field("swing", &PoseEntry::swing)
      .field("perSecond", &PoseEntry::perSecond)
      .field("phase", &PoseEntry::phase);
}

void StatePose::describe(TypeBuilder<StatePose>& t) { t.setting("poses", &StatePose::poses); }

namespace {
// An empty prefix matches every name; a name shorter than the prefix does not match.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

Vec3 eulerAt(const PoseEntry* e, float time) {
  // A state without an entry rests at zero rotation, which also gives the blend something to ease
  // from or to.
  if (!e) return Vec3(0.f);
  const float wave = std::sin((std::fmod(time * e->perSecond, 1.f) + e->phase) * kTwoPi);
  return e->rotation + e->swing * wave;
}

Mat4 poseMatrix(const Vec3& offset, const Vec3& euler) {
  // Matrices apply from the right, so a point is turned about X, then Y, then Z, and moved by the
  // offset last, which keeps the offset free of the rotation.
  Mat4 m = glm::translate(Mat4(1.f), offset);
  m = glm::rotate(m, glm::radians(euler.z), Vec3(0.f, 0.f, 1.f));
  m = glm::rotate(m, glm::radians(euler.y), Vec3(0.f, 1.f, 0.f));
  return glm::rotate(m, glm::radians(euler.x), Vec3(1.f, 0.f, 0.f));
}
}  // namespace

const PoseEntry* StatePose::find(const std::string& state) const {
  // List order decides: an entry for "Run" placed before one for "RunFast" hides it, and an empty
  // one hides all that follow.
  for (auto& p : poses)
    if (startsWith(state, p.state)) return &p;
  return nullptr;
}

Mat4 StatePose::pose(const Animator& animator, float time) const {
  const PoseEntry* now = find(animator.state());
  Vec3 euler = eulerAt(now, time);
  Vec3 offset = now ? now->offset : Vec3(0.f);
  const float since = time - float(animator.enteredAt());
  // A time before the entry skips the blend and gives the new pose at once. The initial state is
  // its own previous state, so its blend changes nothing.
  if (since >= 0.f && since < kBlendSeconds) {
    const PoseEntry* before = find(animator.previous());
    float k = since / kBlendSeconds;
    // Smoothstep, so the ease starts and ends without a jerk: a quarter of the way in, k goes from
    // 0.25 to about 0.16.
    k = k * k * (3.f - 2.f * k);
    // The old pose is taken at the current time, so its swing carries on while it fades. Angles
    // mix axis by axis, not by the shortest way: 170 to -170 passes through 0.
    euler = glm::mix(eulerAt(before, time), euler, k);
    offset = glm::mix(before ? before->offset : Vec3(0.f), offset, k);
  }
  return poseMatrix(offset, euler);
}

void StateShow::describe(TypeBuilder<StateShow>& t) { t.setting("states", &StateShow::states); }

bool StateShow::shows(const std::string& state) const {
  // An empty list shows the object in no state.
  for (auto& s : states)
    if (startsWith(state, s)) return true;
  return false;
}

void ParticleBurst::describe(TypeBuilder<ParticleBurst>& t) {
  t.setting("color", &ParticleBurst::color)
      .setting("count", &ParticleBurst::count)
      .setting("speed", &ParticleBurst::speed)
      .setting("lifetime", &ParticleBurst::lifetime)
      .setting("size", &ParticleBurst::size)
      .setting("gravity", &ParticleBurst::gravity)
      .setting("offset", &ParticleBurst::offset)
      .setting("confetti", &ParticleBurst::confetti);
  t.op("Burst", &ParticleBurst::Burst);
}

void ParticleBurst::onActivate() {
  BurstRequest r;
  // The offset is added as it is, without the object's rotation.
  r.position = placement().position() + offset;
  r.color = color;
  r.count = count;
  r.speed = speed;
  r.lifetime = lifetime;
  r.size = size;
  r.gravity = gravity;
  r.confetti = confetti;
  r.time = engine().time().gameTime;
  BurstQueue::of(engine()).push(r);
}

void ParticleBurst::Burst() { onActivate(); }

void CameraShake::describe(TypeBuilder<CameraShake>& t) {
  t.setting("strength", &CameraShake::strength)
      .setting("duration", &CameraShake::duration)
      .setting("kickStrength", &CameraShake::kickStrength)
      .setting("kickDuration", &CameraShake::kickDuration);
  t.op("Shake", &CameraShake::Shake).op("Kick", &CameraShake::Kick);
}

// A call during a running shake starts it over at full strength.
void CameraShake::Shake() { start_ = float(engine().time().gameTime); }

void CameraShake::Kick() { kickStart_ = float(engine().time().gameTime); }

Vec3 CameraShake::shakeOffset(float time) const {
  float t = time - start_;
  // The check on start_ matters early in a game: at time 0 a start of -1 gives t = 1, which a
  // duration above 1 would take for a running shake. The negated test on duration also keeps zero
  // and NaN out of the division below.
  if (start_ < 0.f || !(duration > 0.f) || t < 0.f || t >= duration) return Vec3(0.f);
  float fade = 1.f - t / duration;
  // Squared, so the shake dies down fast: halfway through, a quarter of the strength is left.
  fade *= fade;
  // Two incommensurate wobbles so it does not read as a plain bounce.
  return Vec3(std::sin(t * 83.f), std::sin(t * 61.f + 1.3f), 0.f) * (strength * fade);
}

namespace {
Vec3 kickOffset(float t, float duration, float strength) {
  if (t < 0.f || !(duration > 0.f) || t >= duration) return Vec3(0.f);
  // One bump, quick in and slower out: down and back towards the viewer (camera space +z is behind).
  const float u = t / duration;
  // The square root brings the peak forward to a quarter of the duration: u = 0.25 gives sin(pi /
  // 2) = 1, and the remaining three quarters ease back to 0.
  const float bump = std::sin(kTwoPi * 0.5f * std::sqrt(u));
  return Vec3(0.f, -0.6f, 1.f) * (strength * bump);
}
}  // namespace

Vec3 CameraShake::offset(float time) const {
  Vec3 o = shakeOffset(time);
  // The kick keeps its own clock, so it adds to a shake that is still running.
  if (kickStart_ >= 0.f) o += kickOffset(time - kickStart_, kickDuration, kickStrength);
  return o;
}

void Flourish::describe(TypeBuilder<Flourish>& t) {
  t.setting("hopHeight", &Flourish::hopHeight)
      .setting("hopDuration", &Flourish::hopDuration)
      .setting("squashAmount", &Flourish::squashAmount)
      .setting("squashDuration", &Flourish::squashDuration);
  t.op("Hop", &Flourish::Hop).op("Squash", &Flourish::Squash);
}

void Flourish::Hop() { hopStart_ = float(engine().time().gameTime); }

void Flourish::Squash() { squashStart_ = float(engine().time().gameTime); }

Mat4 Flourish::pose(float time) const {
  Mat4 m(1.f);
  const float th = time - hopStart_;
  if (hopStart_ >= 0.f && hopDuration > 0.f && th >= 0.f && th < hopDuration) {
    const float u = th / hopDuration;
    const float up = 4.f * u * (1.f - u);  // a parabola: 0 at take-off and landing, 1 at the top
    m = glm::translate(m, Vec3(0.f, hopHeight * up, 0.f));
    // The turn ends at a full 360 degrees, the same facing as at the start, so nothing jumps when
    // the hop ends.
    const float turn = u * u * (3.f - 2.f * u);  // eased full turn
    m = glm::rotate(m, kTwoPi * turn, Vec3(0.f, 1.f, 0.f));
  }
  const float ts = time - squashStart_;
  if (squashStart_ >= 0.f && squashDuration > 0.f && ts >= 0.f && ts < squashDuration) {
    const float u = ts / squashDuration;
    // Flatten, overshoot into a stretch, settle: a damped wobble of the height, the width against it.
    const float wobble = std::cos(kTwoPi * 1.25f * u) * (1.f - u);
    // With the default 0.22 the height starts at 0.78, stretches to about 1.13 at u = 0.4, where
    // the cosine is -1 and 0.6 of the wobble is left, and returns to 1 at the end.
    const float h = 1.f - squashAmount * wobble;
    // Width and depth of 1 / sqrt(h) keep the volume the same. The floor of 0.2 holds them to
    // about 2.24 and keeps the root away from zero or negative heights.
    const float w = 1.f / std::sqrt(std::max(h, 0.2f));
    // Multiplied in last, so the scale acts on the model's own axes before the hop turns and lifts
    // it.
    m = glm::scale(m, Vec3(w, h, w));
  }
  return m;
}

void Glance::describe(TypeBuilder<Glance>& t) {
  t.setting("degrees", &Glance::degrees).setting("duration", &Glance::duration);
  t.op("Look", &Glance::Look);
}

void Glance::Look() {
  start_ = float(engine().time().gameTime);
  // side_ starts at -1, so the first look turns by a positive angle.
  side_ = -side_;
}

Mat4 Glance::pose(float time) const {
  const float t = time - start_;
  if (start_ < 0.f || !(duration > 0.f) || t < 0.f || t >= duration) return Mat4(1.f);
  // Round in the first quarter, held, back in the last quarter.
  const float u = t / duration;
  // At u = 0.9 the way back has 0.4 left, which the smoothing below turns into about 0.35 of the
  // full angle.
  float k = u < 0.25f ? u / 0.25f : u > 0.75f ? (1.f - u) / 0.25f : 1.f;
  k = k * k * (3.f - 2.f * k);
  return glm::rotate(Mat4(1.f), glm::radians(degrees * k * side_), Vec3(0.f, 1.f, 0.f));
}

void SkyColors::describe(TypeBuilder<SkyColors>& t) {
  t.setting("top", &SkyColors::top).setting("horizon", &SkyColors::horizon).setting("sun", &SkyColors::sun).setting("ambient", &SkyColors::ambient);
}

void SkyColors::onActivate() {
  // No camera yet (or none at all): nothing to colour.
  if (Camera* cam = Camera::main(engine())) {
    // Copied once per activation, so a later change to these settings shows only when the object
    // is activated again.
    cam->skyTop = top;
    cam->background = horizon;
    cam->sun = sun;
    cam->ambient = ambient;
  }
}

namespace {
// 0 at `zero`, 1 at `one`, smooth between (either order).
float ramp(float v, float zero, float one) {
  // Equal limits make a hard step and avoid dividing by zero.
  if (zero == one) return v >= one ? 1.f : 0.f;
  // With zero above one both differences change sign, so the same formula serves a falling ramp.
  const float u = clamp01((v - zero) / (one - zero));
  return u * u * (3.f - 2.f * u);
}
}  // namespace

void LabelFade::describe(TypeBuilder<LabelFade>& t) {
  t.setting("fullWithin", &LabelFade::fullWithin).setting("goneBeyond", &LabelFade::goneBeyond).setting("edgeFrom", &LabelFade::edgeFrom)
      .setting("topFrom", &LabelFade::topFrom)
      .setting("topAt", &LabelFade::topAt);
}

// With the defaults a label 31 m ahead gives (31 - 34) / (22 - 34) = 0.25, smoothed to about 0.16.
float LabelFade::alphaAt(float depth) const { return ramp(depth, goneBeyond, fullWithin); }

float LabelFade::edgeAlphaAt(const Mat4& viewProjection, const Mat4& world, float halfWidth, float halfHeight) const {
  float outer = 0.f, top = -1.f;
  for (float sx : {-1.f, 1.f})
    for (float sy : {-1.f, 1.f}) {
      const Vec4 clip = viewProjection * world * Vec4(sx * halfWidth, sy * halfHeight, 0.f, 1.f);
      // A corner at or behind the eye has no usable projection: dividing by its w would blow up or
      // mirror it onto the screen.
      if (!(clip.w > 1e-4f)) return 0.f;
      const float x = clip.x / clip.w, y = clip.y / clip.w;
      // Only -y goes in here: the bottom fades like the sides, while the top has its own limits.
      outer = std::max({outer, std::abs(x), -y});
      top = std::max(top, y);
    }
  // The minimums keep each fade's start inside its end, so both ramps fall outwards whatever the
  // settings. With edgeFrom at 0.9, a corner at 0.95 gives 0.5.
  return ramp(outer, 1.f, std::min(edgeFrom, 0.999f)) * ramp(top, topAt, std::min(topFrom, topAt - 0.001f));
}

void PassFade::describe(TypeBuilder<PassFade>& t) {
  t.setting("fadeFrom", &PassFade::fadeFrom)
      .setting("goneAt", &PassFade::goneAt)
      .setting("labelsFrom", &PassFade::labelsFrom)
      .setting("labelsGoneAt", &PassFade::labelsGoneAt);
}

// With the defaults, depth 10 is halfway between 9.2 and 10.8 and gives 0.5.
float PassFade::alphaAt(float depth) const { return ramp(depth, goneAt, fadeFrom); }

float PassFade::labelAlphaAt(float depth) const { return labelsFrom > 0.f ? ramp(depth, labelsGoneAt, labelsFrom) : 1.f; }

void BurstQueue::push(const BurstRequest& r) {
  if (pending_.size() >= kMax) pending_.erase(pending_.begin());  // the oldest are past seeing anyway
  pending_.push_back(r);
  // The queued copy gets a running number, replacing any seed the caller set, so no two bursts
  // share one.
  pending_.back().seed = next_++;
}

void BurstQueue::take(std::vector<BurstRequest>& out) {
  // Appended, so what the caller already holds in `out` stays.
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

}  // namespace eng
