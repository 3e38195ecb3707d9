// Drag steering within a lane and the model's turn towards the finger, polled every physics step; and
// the path follower that carries an object along its course path.
#pragma once
#include "platform/core/Math.h"
#include "platform/path/CoursePath.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/view/Camera.h"

class PlayerMovement : public eng::Component {
 public:
  eng::Ref<eng::SceneObject> mainPlayer;
  eng::Ref<eng::SceneObject> viewMainTarget;
  eng::Ref<eng::SceneObject> viewTarget;
  float sidespeed = 12.f;
  float forwardSpeed = 0.1f;
  float minX = -3.f;
  float maxX = 3.f;
  bool canDrag = false;
  eng::Vec3 offset{0.f};
  eng::Vec3 screenPoint{0.f};
  eng::Vec3 cursorPosition{0.f};
  float tempxPosition = 0.f;
  bool isPlayerWalk = true;
  // As a shark in the water the model turns at most this far towards the finger (degrees): it swims on
  // along the course, a fish side-on to the camera reads as sliding, not swimming.
  float sharkTurnLimit = 10.f;

  static void describe(eng::TypeBuilder<PlayerMovement>& t);
  // The model's heading towards a look target `d` away (x across, z ahead), at most `limitDeg` from straight
  // ahead when the limit is above 0.
  static eng::Vec3 lookDirection(eng::Vec3 d, float limitDeg);
  void onPhysicsStep(float dt) override;
  void PlayerMoveLimit(float minX_Value, float maxX_Value);
  bool sharkAttacked() const { return IsSharkAttacked; }

 private:
  void MouseDown();
  void HMovementSelf(float dt);
  void SmoothLook(const eng::Vec3& targetPositon, float dt);
  bool IsSharkAttacked = false;
  // The main camera as it stood at the press: the drag maps through it, so a finger held still holds the
  // character still while the camera follows it.
  eng::Camera::Pose pressView_;
};

class PathFollower : public eng::Component {
 public:
  eng::Ref<eng::CoursePath> trackLoom;
  eng::EndOfPath endOfPathInstruction = eng::EndOfPath::Loop;
  float distanceTravelled = 0.f;

  static void describe(eng::TypeBuilder<PathFollower>& t);
  void onStart() override;
  void onFrame(float dt) override;
  void OnPathChanged();

 private:
  [[maybe_unused]] float tempspeed = 0.f;  // a setting of the component that no operation reads
  eng::PathSubscription subscription_;
};
