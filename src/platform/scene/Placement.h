// Where a scene object sits: local position, rotation and scale relative to its parent, with world getters and setters.
#pragma once
#include "platform/core/Math.h"

namespace eng {

class SceneObject;

enum class Space { Self, World };

class Placement {
 public:
  explicit Placement(SceneObject& owner) : owner_(&owner) {}

  const Vec3& localPosition() const { return pos_; }
  const Quat& localRotation() const { return rot_; }
  const Vec3& localScale() const { return scale_; }
  void setLocalPosition(const Vec3& p) { pos_ = p; }
  void setLocalRotation(const Quat& r) { rot_ = glm::normalize(r); }
  void setLocalScale(const Vec3& s) { scale_ = s; }
  Vec3 localEulerDeg() const { return toEulerDeg(rot_); }
  void setLocalEulerDeg(const Vec3& deg) { rot_ = fromEulerDeg(deg); }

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

 private:
  SceneObject* owner_;
  Vec3 pos_{0.f};
  Quat rot_{1.f, 0.f, 0.f, 0.f};
  Vec3 scale_{1.f};
};

}  // namespace eng
