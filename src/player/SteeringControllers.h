// Other ways to move or turn a scene object with the pointer, for levels that want them: each works on
// its own object and nothing else refers to it. World x is the lateral axis, the object's forward axis
// the running direction.
#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

// Steered by the drag and carried forward `speed` units per physics step, from tap-to-play on (and on
// after a game over). Turns up to 30 degrees towards the drag and back to straight ahead between drags.
class Player : public eng::Component {
 public:
  float currentX = 0.f;
  float PreviousX = 0.f;
  float minX = -2.f;
  float maxX = 2.f;
  float xRot = 0.f;
  float speed = 1.f;
  float sensitivity = 1.f;  // pixels per unit of xRot; 1 to 10 in the editor
  eng::Vec3 playerPos{0.f};

  static void describe(eng::TypeBuilder<Player>& t);
  void onStart() override;
  void onPhysicsStep(float dt) override;
};

// Turns its object's yaw by the pointer's movement since the last step, then eases it into +-20 degrees
// while a finger is down and back to 0 after. Runs until the game is over, before tap-to-play too.
class Rotate : public eng::Component {
 public:
  float _sensitivity = 5.f;  // replaced by 0.12 before the first frame
  eng::Vec3 _mouseReference{0.f};
  eng::Vec3 _mouseOffset{0.f};
  eng::Vec3 _rotation{0.f};
  eng::Vec3 _rotationFinal{0.f};
  bool _isRotating = false;
  float currentX = 0.f;
  float PreviousX = 0.f;
  bool isAngleSetToZero = true;

  float Sensitivity() const { return _sensitivity; }
  void setSensitivity(float v) { _sensitivity = v; }

  static void describe(eng::TypeBuilder<Rotate>& t);
  void onStart() override;
  void onPhysicsStep(float dt) override;
};

// Walks its object along its forward axis faster the higher the score; stands still while a block is
// pushed. No steering.
class DragInX : public eng::Component {
 public:
  eng::Vec3 offset{0.f};
  eng::Ref<eng::SceneObject> MainPlayer;
  float forwardSpeed = 0.01f;  // 0.05 to 1 in the editor
  bool canDrag = false;
  eng::Vec3 screenPoint{0.f};
  float tempxPosition = 0.f;
  float speed = 5.f;

  static void describe(eng::TypeBuilder<DragInX>& t);
  void onPhysicsStep(float dt) override;
};

// Puts its object's world x under the finger at once, within -2.5..2.5, every frame and in every game state.
class DragMovement : public eng::Component {
 public:
  bool canDrag = false;
  eng::Vec3 screenPoint{0.f};
  eng::Vec3 offset{0.f};
  eng::Ref<eng::SceneObject> playerRotation;

  static void describe(eng::TypeBuilder<DragMovement>& t);
  void onFrame(float dt) override;
};

// Walks its object forward every frame faster the higher the score, keeping a drag value that turns the
// object only once the game manager says the target is reached.
class DragObject : public eng::Component {
 public:
  float forwardSpeed = 0.01f;  // per frame; 0.05 to 1 in the editor
  float sensitivity = 3.f;     // pixels per unit of xRot; 1 to 5 in the editor
  float minX = 0.f;
  float maxX = 0.f;
  float swipeSensibility = 7.f;
  float currentX = 0.f;
  float PreviousX = 0.f;
  float xRot = 0.f;
  eng::Vec3 playerPos{0.f};
  bool isAngleSetToZero = true;
  float offsetX = 0.f;

  static void describe(eng::TypeBuilder<DragObject>& t);
  void onFrame(float dt) override;
};
