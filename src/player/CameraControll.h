// The follow camera: every physics step it moves towards its target, whose world x is kept in a band.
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

  static void describe(eng::TypeBuilder<CameraControll>& t) {
    t.setting("target", &CameraControll::target)
        .setting("speed", &CameraControll::speed)
        .setting("MinX", &CameraControll::MinX)
        .setting("MaxX", &CameraControll::MaxX);
  }
  void onStart() override { tempPosition = placement().position(); }
  void onPhysicsStep(float dt) override {
    // The target rides on the character, which a clean-up volume may take: the camera then stays where it
    // is, quietly, rather than reporting the same absence every step for the rest of the level.
    eng::SceneObject* goal = target.get();
    if (!goal) return;
    tempPosition = goal->placement().position();
    tempPosition.x = eng::clamp(tempPosition.x, MinX, MaxX);
    placement().setPosition(eng::lerp(placement().position(), tempPosition, 15.f * dt));
  }
};
