#include "platform/scene/Placement.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/SceneObject.h"

namespace eng {

namespace {
const Placement* parentOf(const Placement& p) {
  SceneObject* parent = p.object().parent();
  return parent ? &parent->placement() : nullptr;
}
}  // namespace

Vec3 Placement::position() const {
  const Placement* parent = parentOf(*this);
  if (!parent) return pos_;
  return parent->transformPoint(pos_);
}

Quat Placement::rotation() const {
  const Placement* parent = parentOf(*this);
  return parent ? glm::normalize(parent->rotation() * rot_) : rot_;
}

Vec3 Placement::lossyScale() const {
  const Placement* parent = parentOf(*this);
  return parent ? parent->lossyScale() * scale_ : scale_;
}

void Placement::setPosition(const Vec3& world) {
  const Placement* parent = parentOf(*this);
  pos_ = parent ? parent->inverseTransformPoint(world) : world;
}

void Placement::setRotation(const Quat& world) {
  const Placement* parent = parentOf(*this);
  rot_ = parent ? glm::normalize(glm::inverse(parent->rotation()) * world) : glm::normalize(world);
}

void Placement::translate(const Vec3& delta, Space space) {
  if (space == Space::World) setPosition(position() + delta);
  else setPosition(position() + rotation() * delta);
}

void Placement::rotate(const Vec3& eulerDeg, Space space) {
  Quat q = fromEulerDeg(eulerDeg);
  if (space == Space::Self) rot_ = glm::normalize(rot_ * q);
  else setRotation(q * rotation());
}

void Placement::lookAt(const Vec3& worldPoint) { setRotation(lookRotation(worldPoint - position(), rotation())); }

Mat4 Placement::localMatrix() const {
  Mat4 m = glm::translate(Mat4(1.f), pos_) * glm::mat4_cast(rot_);
  return glm::scale(m, scale_);
}

Mat4 Placement::worldMatrix() const {
  const Placement* parent = parentOf(*this);
  return parent ? parent->worldMatrix() * localMatrix() : localMatrix();
}

Vec3 Placement::transformPoint(const Vec3& local) const {
  Vec3 p = pos_ + rot_ * (scale_ * local);
  const Placement* parent = parentOf(*this);
  return parent ? parent->transformPoint(p) : p;
}

Vec3 Placement::inverseTransformPoint(const Vec3& world) const {
  const Placement* parent = parentOf(*this);
  Vec3 p = parent ? parent->inverseTransformPoint(world) : world;
  Vec3 local = glm::inverse(rot_) * (p - pos_);
  for (int i = 0; i < 3; ++i) local[i] = scale_[i] != 0.f ? local[i] / scale_[i] : 0.f;
  return local;
}

}  // namespace eng
