// Where a scene object sits: local position, rotation and scale relative to its parent, with world getters and setters.
#pragma once
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/scene/PoseSlots.h"

namespace eng {

class SceneObject;

enum class Space { Self, World };

class Placement {
 public:
  explicit Placement(SceneObject& owner) : owner_(&owner), pose_(PoseSlots::instance().take(poseIndex_)) {}
  ~Placement() { PoseSlots::instance().give(poseIndex_); }
  Placement(const Placement&) = delete;
  Placement& operator=(const Placement&) = delete;

  const Vec3& localPosition() const { return pose_->pos; }
  const Quat& localRotation() const { return rot_; }
  const Vec3& localScale() const { return scale_; }
  void setLocalPosition(const Vec3& p) {
    writePosition(p);
    changed();
  }
  void setLocalRotation(const Quat& r) {
    rot_ = glm::normalize(r);
    changed();
  }
  void setLocalScale(const Vec3& s) {
    scale_ = s;
    changed();
  }
  Vec3 localEulerDeg() const { return toEulerDeg(rot_); }
  void setLocalEulerDeg(const Vec3& deg) {
    rot_ = fromEulerDeg(deg);
    changed();
  }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  Vec3 eulerDeg() const { return toEulerDeg(rotation()); }
  void setPosition(const Vec3& world);
  void setRotation(const Quat& world);
  void setEulerDeg(const Vec3& deg) { setRotation(fromEulerDeg(deg)); }

  Vec3 forward() const { return rotation() * kVecForward; }
  Vec3 up() const { return rotation() * kVecUp; }
  Vec3 right() const { return rotation() * kVecRight; }

  // Moves along its own axes (Self) or the world's.
  void translate(const Vec3& delta, Space space = Space::Self);
  void rotate(const Vec3& eulerDeg, Space space = Space::Self);
  void lookAt(const Vec3& worldPoint);

  Mat4 localMatrix() const;
  Mat4 worldMatrix() const;
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }

  SceneObject& object() const { return *owner_; }

  // Changes whenever this object's world pose or scale may have changed (it, or an object above it, moved
  // or was reparented) since the world pose was last read: lets callers skip work for what stands still.
  uint32_t worldVersion() const { return worldVersion_; }
  // The object's parent changed: the world pose below it is stale.
  void parentChanged() { invalidateWorld(); }

  // The dense part: the local position and the flags a position write consults. Only the placement writes
  // to it (tests and benchmarks read where it lies).
  PoseSlot& poseSlot() { return *pose_; }
  const PoseSlot& poseSlot() const { return *pose_; }

 private:
  friend class SceneObject;
  bool worldValid() const { return worldValid_; }
  void writePosition(const Vec3& p) { pose_->pos = p; }  // changed() follows
  void changed() {
    if (worldValid()) invalidateWorld();
  }
  void invalidateWorld();
  void refreshWorld() const;

  SceneObject* owner_;
  uint32_t poseIndex_ = 0;
  PoseSlot* pose_;
  // The world position, rotation and scale below are what the parent chain gives, worked out once until
  // something above or here changes. Valid implies the parent's are valid too, so a change only walks down
  // through valid ones.
  mutable bool worldValid_ = false;
  Quat rot_{1.f, 0.f, 0.f, 0.f};
  Vec3 scale_{1.f};
  uint32_t worldVersion_ = 0;
  mutable Vec3 worldPos_{0.f};
  mutable Quat worldRot_{1.f, 0.f, 0.f, 0.f};
  mutable Vec3 worldScale_{1.f};
};

}  // namespace eng
