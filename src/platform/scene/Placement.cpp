/*
 * Converts between an object's parent-relative pose and its world pose. World getters refresh a
 * cached position, rotation and scale on demand; world setters turn their argument into local
 * values through the parent, then call changed(), which drops the cache of the object and its
 * valid descendants. Point transforms and matrices bypass that cache and walk the parent chain
 * over local values.
 */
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

namespace {
uint32_t gWorldVersion = 0;
}  // namespace

void Placement::invalidateWorld() {
  worldValid_ = false;
  worldVersion_ = ++gWorldVersion;
  for (SceneObject* child : owner_->children()) {
    Placement& p = child->placement();
    // An invalid child has only invalid descendants, since a refresh validates ancestors first, so
    // its subtree can be skipped.
    if (p.worldValid()) p.invalidateWorld();
  }
}

// The same arithmetic as walking the chain each time, so the figures are the same to the bit.
void Placement::refreshWorld() const {
  const Placement* parent = parentOf(*this);
  const Vec3& pos = pose_->pos;
  if (!parent) {
    worldPos_ = pos;
    worldRot_ = rot_;
    worldScale_ = scale_;
  } else {
    // The parent's cached rotation and scale are read directly below, so they must be current.
    if (!parent->worldValid()) parent->refreshWorld();
    worldPos_ = parent->transformPoint(pos);
    worldRot_ = glm::normalize(parent->worldRot_ * rot_);
    worldScale_ = parent->worldScale_ * scale_;
  }
  worldValid_ = true;
}

Vec3 Placement::position() const {
  if (!worldValid()) refreshWorld();
  return worldPos_;
}

Quat Placement::rotation() const {
  if (!worldValid()) refreshWorld();
  return worldRot_;
}

Vec3 Placement::lossyScale() const {
  if (!worldValid()) refreshWorld();
  return worldScale_;
}

void Placement::setPosition(const Vec3& world) {
  const Placement* parent = parentOf(*this);
  writePosition(parent ? parent->inverseTransformPoint(world) : world);
  changed();
}

void Placement::setRotation(const Quat& world) {
  const Placement* parent = parentOf(*this);
  // World is parent times local, so the parent's inverse goes on the left: parent yaw 30, world
  // yaw 90 gives local yaw 60.
  rot_ = parent ? glm::normalize(glm::inverse(parent->rotation()) * world) : glm::normalize(world);
  changed();
}

void Placement::translate(const Vec3& delta, Space space) {
  if (space == Space::World) setPosition(position() + delta);
  else setPosition(position() + rotation() * delta);
}

void Placement::rotate(const Vec3& eulerDeg, Space space) {
  Quat q = fromEulerDeg(eulerDeg);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    rot_ = glm::normalize(rot_ * q);
    changed();
  } else {
    setRotation(q * rotation());
  }
}

void Placement::lookAt(const Vec3& worldPoint) { setRotation(lookRotation(worldPoint - position(), rotation())); }

Mat4 Placement::localMatrix() const {
  Mat4 m = glm::translate(Mat4(1.f), pose_->pos) * glm::mat4_cast(rot_);
  return glm::scale(m, scale_);
}

Mat4 Placement::worldMatrix() const {
  const Placement* parent = parentOf(*this);
  return parent ? parent->worldMatrix() * localMatrix() : localMatrix();
}

Vec3 Placement::transformPoint(const Vec3& local) const {
  Vec3 p = pose_->pos + rot_ * (scale_ * local);
  const Placement* parent = parentOf(*this);
  return parent ? parent->transformPoint(p) : p;
}

Vec3 Placement::inverseTransformPoint(const Vec3& world) const {
  const Placement* parent = parentOf(*this);
  Vec3 p = parent ? parent->inverseTransformPoint(world) : world;
  Vec3 local = glm::inverse(rot_) * (p - pose_->pos);
  // A zero scale cannot be divided out, so that axis gives 0: (6, 5, 3) with scale (2, 0, 1)
  // becomes (3, 0, 3).
  for (int i = 0; i < 3; ++i) local[i] = scale_[i] != 0.f ? local[i] / scale_[i] : 0.f;
  return local;
}

}  // namespace eng
