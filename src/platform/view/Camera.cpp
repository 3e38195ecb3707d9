/*
 * Maps points between the world and screen pixels, and builds the matrices for drawing. Both
 * mappings go through a Pose, the present one or one kept from earlier, and share focalPixels as
 * their scale. focalPixels and projectionMatrix clamp the field of view alike; if they differed,
 * mapped points would no longer line up with the drawn picture.
 */
#include "platform/view/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/ViewSystem.h"

namespace eng {

namespace {
constexpr float kMinDepth = 1e-6f;  // a point in the camera's own plane projects as if just in front of it
float safeDepth(float z) {
  if (std::fabs(z) >= kMinDepth) return z;
  return z < 0.f ? -kMinDepth : kMinDepth;
}
}  // namespace

void Camera::describe(TypeBuilder<Camera>& t) {
  t.setting("fieldOfView", &Camera::fieldOfView)
      .setting("nearClip", &Camera::nearClip)
      .setting("farClip", &Camera::farClip)
      .setting("main", &Camera::isMain)
      .setting("background", &Camera::background)
      .setting("skyTop", &Camera::skyTop);
}

Camera* Camera::main(Engine& engine) { return ViewSystem::of(engine).mainCamera(); }

void Camera::onCreate() { ViewSystem::of(engine()).addCamera(*this); }

float Camera::aspect() const {
  Vec2 s = engine().ui().screenSize();
  return s.x / s.y;
}

float Camera::focalPixels() const {
  float fov = clamp(fieldOfView, 1.f, 179.f);
  // Half the height over the tangent of half the angle: 1080 pixels at 60 degrees gives 540 /
  // 0.577, about 935.
  return 0.5f * engine().ui().screenSize().y / std::tan(glm::radians(fov) * 0.5f);
}

Camera::Pose Camera::pose() const { return {placement().position(), placement().rotation()}; }

Vec3 Camera::worldToScreen(const Vec3& world) const { return worldToScreen(world, pose()); }

Vec3 Camera::screenToWorld(const Vec3& screen) const { return screenToWorld(screen, pose()); }

Vec3 Camera::worldToScreen(const Vec3& world, const Pose& pose) const {
  Vec3 local = glm::inverse(pose.rotation) * (world - pose.position);
  Vec2 half = engine().ui().screenSize() * 0.5f;
  float f = focalPixels() / safeDepth(local.z);
  // The depth goes out as it is, without the guard, so a negative z tells the caller the point is
  // behind the camera.
  return {half.x + local.x * f, half.y + local.y * f, local.z};
}

Vec3 Camera::screenToWorld(const Vec3& screen, const Pose& pose) const {
  Vec2 half = engine().ui().screenSize() * 0.5f;
  // At depth 0 the factor is 0, so every pixel maps to the camera's own position.
  float k = screen.z / focalPixels();
  Vec3 local{(screen.x - half.x) * k, (screen.y - half.y) * k, screen.z};
  return pose.position + pose.rotation * local;
}

Mat4 Camera::viewMatrix() const {
  Mat4 world = glm::translate(Mat4(1.f), placement().position()) * glm::mat4_cast(placement().rotation());
  return glm::inverse(world);
}

Mat4 Camera::projectionMatrix() const {
  float fov = clamp(fieldOfView, 1.f, 179.f);
  float nearZ = std::max(nearClip, 1e-4f);
  // Keeps the far plane beyond the near one, since equal planes would make the projection divide
  // by zero.
  float farZ = std::max(farClip, nearZ * 1.001f);
  return glm::perspectiveLH_NO(glm::radians(fov), aspect(), nearZ, farZ);
}

}  // namespace eng
