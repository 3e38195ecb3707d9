// A perspective camera looking along its object's forward (+Z) axis, x right and y up. Screen points are
// pixels of UiSystem's screen (origin bottom-left, y up) with z the depth along the camera's forward axis.
#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

class Engine;

class Camera : public Component {
 public:
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.f;
  bool isMain = false;       // the main camera even without the "MainCamera" tag
  Color background{0.f, 0.f, 0.f, 1.f};
  // When not transparent, the sky is drawn as a gradient from this at the top of the screen down to the
  // background colour (which the fog should match, so the far ground melts into the horizon).
  Color skyTop{0.f, 0.f, 0.f, 0.f};
  // The light the world is drawn in; transparent: the renderer's default sun and ambient.
  Color sun{0.f, 0.f, 0.f, 0.f};
  Color ambient{0.f, 0.f, 0.f, 0.f};

  static void describe(TypeBuilder<Camera>& t);
  // The first live camera tagged "MainCamera" or marked main, or null.
  static Camera* main(Engine& engine);

  Vec3 worldToScreen(const Vec3& world) const;
  // The world point at this pixel and depth; the exact inverse of worldToScreen for a depth other than 0.
  Vec3 screenToWorld(const Vec3& screen) const;

  // Where the camera stands and looks, kept so a gesture can map through the camera as it was when it began
  // (a camera that follows the character would otherwise carry a finger held still along with it).
  struct Pose {
    Vec3 position{0.f};
    Quat rotation{1.f, 0.f, 0.f, 0.f};
  };
  Pose pose() const;
  Vec3 worldToScreen(const Vec3& world, const Pose& pose) const;
  Vec3 screenToWorld(const Vec3& screen, const Pose& pose) const;

  // For drawing: world to camera space, and camera space to GL clip space.
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;
  float aspect() const;

  void onCreate() override;

 private:
  float focalPixels() const;  // pixels per unit of x / depth
};

}  // namespace eng
