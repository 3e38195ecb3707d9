// The follow camera: every physics step it moves towards its target, whose world x is kept in a band.
// It never sinks below `MinY` (the road's camera height less a margin): a character that falls off the
// course is watched from there, the camera turning to keep `lookAt` in frame while it is no more than
// `lookDepth` below the road, instead of the camera following it down through the road. Without `lookAt`
// it only stops sinking.
#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

class CameraControll : public eng::Component {
 public:
  eng::Ref<eng::SceneObject> target;
  float speed = 0.f;
  float MinX = -1.f;
  float MaxX = 1.f;
  eng::Vec3 tempPosition{0.f};
  float MinY = -1e30f;
  eng::Ref<eng::SceneObject> lookAt;
  float lookDepth = 12.f;
  float holdBack = 3.f;  // metres behind the fallen character the held camera looks down from
  bool watching_ = false;

  static void describe(eng::TypeBuilder<CameraControll>& t) {
    t.setting("target", &CameraControll::target)
        .setting("speed", &CameraControll::speed)
        .setting("MinX", &CameraControll::MinX)
        .setting("MaxX", &CameraControll::MaxX)
        .setting("MinY", &CameraControll::MinY)
        .setting("lookAt", &CameraControll::lookAt)
        .setting("lookDepth", &CameraControll::lookDepth)
        .setting("holdBack", &CameraControll::holdBack);
  }
  void onStart() override { tempPosition = placement().position(); }
  void onPhysicsStep(float dt) override {
    // The target rides on the character, which a clean-up volume may take: the camera then stays where it
    // is, quietly, rather than reporting the same absence every step for the rest of the level.
    eng::SceneObject* goal = target.get();
    if (!goal) return;
    tempPosition = goal->placement().position();
    tempPosition.x = eng::clamp(tempPosition.x, MinX, MaxX);
    const bool held = tempPosition.y < MinY;
    if (held) tempPosition.y = MinY;
    eng::SceneObject* watched = held ? lookAt.get() : nullptr;
    // Thrown deeper than the pit: the view stays where it watched it go rather than staring into the ground.
    if (watched && watched->placement().position().y < MinY - goal->placement().localPosition().y - lookDepth) {
      watched = nullptr;
      if (watching_) return;
    }
    watching_ = watched != nullptr;
    if (watched) {
      // Closer in over the edge the character went over, so the road's lip does not hide the fall.
      const eng::Vec3 at = watched->placement().position(), from = placement().position();
      const eng::Vec3 flat = eng::normalizeOrZero(eng::Vec3(at.x - from.x, 0.f, at.z - from.z));
      tempPosition.x = eng::clamp(at.x - flat.x * holdBack, MinX, MaxX);
      tempPosition.z = at.z - flat.z * holdBack;
    }
    const float k = eng::clamp01(15.f * dt);
    placement().setPosition(eng::lerp(placement().position(), tempPosition, 15.f * dt));
    if (watched) {
      // Aim at the middle of the falling character, eased like the move.
      const eng::Quat now = placement().rotation();
      const eng::Vec3 aim = watched->placement().position() + eng::Vec3(0.f, 0.9f, 0.f) - placement().position();
      placement().setRotation(eng::slerp(now, eng::lookRotation(aim, now), k));
    }
  }
};
