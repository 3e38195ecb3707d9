#include "platform/view/DrawnEffects.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/SceneObject.h"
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
  float bob = bobHeight * std::sin(std::fmod(time * bobPerSecond, 1.f) * kTwoPi);
  return glm::rotate(glm::translate(Mat4(1.f), Vec3(0.f, bob, 0.f)), glm::radians(turn), Vec3(0.f, 1.f, 0.f));
}

void LimbSwing::describe(TypeBuilder<LimbSwing>& t) {
  t.setting("degrees", &LimbSwing::degrees).setting("phase", &LimbSwing::phase).setting("stepsPerSecond", &LimbSwing::stepsPerSecond);
}

Mat4 LimbSwing::pose(float time) const {
  float a = degrees * std::sin((std::fmod(time * stepsPerSecond, 1.f) + phase) * kTwoPi);
  return glm::rotate(Mat4(1.f), glm::radians(a), Vec3(1.f, 0.f, 0.f));
}

void ParticleBurst::describe(TypeBuilder<ParticleBurst>& t) {
  t.setting("color", &ParticleBurst::color)
      .setting("count", &ParticleBurst::count)
      .setting("speed", &ParticleBurst::speed)
      .setting("lifetime", &ParticleBurst::lifetime)
      .setting("size", &ParticleBurst::size)
      .setting("gravity", &ParticleBurst::gravity)
      .setting("offset", &ParticleBurst::offset);
}

void ParticleBurst::onActivate() {
  BurstRequest r;
  r.position = placement().position() + offset;
  r.color = color;
  r.count = count;
  r.speed = speed;
  r.lifetime = lifetime;
  r.size = size;
  r.gravity = gravity;
  BurstQueue::of(engine()).push(r);
}

void CameraShake::describe(TypeBuilder<CameraShake>& t) {
  t.setting("strength", &CameraShake::strength).setting("duration", &CameraShake::duration);
  t.op("Shake", &CameraShake::Shake);
}

void CameraShake::Shake() { start_ = float(engine().time().gameTime); }

Vec3 CameraShake::offset(float time) const {
  float t = time - start_;
  if (start_ < 0.f || !(duration > 0.f) || t < 0.f || t >= duration) return Vec3(0.f);
  float fade = 1.f - t / duration;
  fade *= fade;
  // Two incommensurate wobbles so it does not read as a plain bounce.
  return Vec3(std::sin(t * 83.f), std::sin(t * 61.f + 1.3f), 0.f) * (strength * fade);
}

void SkyColors::describe(TypeBuilder<SkyColors>& t) { t.setting("top", &SkyColors::top).setting("horizon", &SkyColors::horizon); }

void SkyColors::onActivate() {
  // No camera yet (or none at all): nothing to colour.
  if (Camera* cam = Camera::main(engine())) {
    cam->skyTop = top;
    cam->background = horizon;
  }
}

void BurstQueue::push(const BurstRequest& r) {
  if (pending_.size() >= kMax) pending_.erase(pending_.begin());  // the oldest are past seeing anyway
  pending_.push_back(r);
  pending_.back().seed = next_++;
}

void BurstQueue::take(std::vector<BurstRequest>& out) {
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

}  // namespace eng
