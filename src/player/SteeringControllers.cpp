#include "player/SteeringControllers.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/view/Camera.h"
#include "player/PlayerController.h"
#include "player/WrapAngle.h"

using namespace eng;

namespace {
// A sensitivity of 0 would divide by zero: below the editor's range it counts as the range's minimum.
float usableSensitivity(float s, float editorMin) { return s > 0.f ? s : editorMin; }

// Linear interpolation of rotations (normalised, the short way round).
Quat lerpRotation(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  // q and -q are the same rotation, so flipping the sign when the dot product is negative makes
  // the blend take the shorter arc.
  Quat to = glm::dot(a, b) < 0.f ? -b : b;
  Quat q(a.w + (to.w - a.w) * t, a.x + (to.x - a.x) * t, a.y + (to.y - a.y) * t, a.z + (to.z - a.z) * t);
  // A weighted sum of two unit quaternions is generally shorter than 1 and has to be scaled back
  // to be a rotation.
  return glm::normalize(q);
}

Camera& mainCamera(Engine& e) {
  Camera* cam = Camera::main(e);
  if (!cam) throw ContentFault("no main camera");
  return *cam;
}

Vec3 pointer3(const Input& in) {
  Vec2 p = in.pointerPosition();
  return {p.x, p.y, 0.f};
}
}  // namespace

// ---- Player ----

void Player::describe(TypeBuilder<Player>& t) {
  t.setting("minX", &Player::minX)
      .setting("maxX", &Player::maxX)
      .setting("speed", &Player::speed)
      .setting("sensitivity", &Player::sensitivity);
}

// Steps without a drag write playerPos back, so it must hold the starting x and y before the first
// one.
void Player::onStart() { playerPos = placement().position(); }

void Player::onPhysicsStep(float dt) {
  GameManager& gm = GameManager::Instance.req("GameManager");
  if (!gm.isGameStart) return;
  const PointerState& p = engine().input().pointer();
  Placement& self = placement();
  // From where the press went down: motion made before this step saw the press still turns.
  if (p.pressed) PreviousX = p.pressPosition.x;
  if (p.held) {
    currentX = p.position.x;
    const float sens = usableSensitivity(sensitivity, 1.f);
    xRot = lerp(xRot, xRot + (currentX - PreviousX) / sens, 4.f * dt);
    if (currentX != PreviousX) self.setLocalEulerDeg({0.f, clamp(WrapAngle(xRot * 30.f), -30.f, 30.f), 0.f});
    PreviousX = p.position.x;
    playerPos = self.position();
    playerPos.x = clamp(lerp(self.position().x, xRot, 3.f * dt), minX, maxX);
  }
  if (p.released) xRot = 0.f;
  self.setRotation(slerp(self.rotation(), kQuatIdentity, speed * 10.f * dt));
  // x and y stay where the last held step put them, whatever else moved the object sideways.
  playerPos.z = self.position().z + speed;
  self.setPosition(playerPos);
}

// ---- Rotate ----

void Rotate::describe(TypeBuilder<Rotate>& t) { t.setting("isAngleSetToZero", &Rotate::isAngleSetToZero); }

void Rotate::onStart() { _sensitivity = 0.12f; }

void Rotate::onPhysicsStep(float dt) {
  GameManager& gm = GameManager::Instance.req("GameManager");
  if (gm.isGameOver) return;
  const Input& in = engine().input();
  const PointerState& p = in.pointer();
  Placement& self = placement();
  if (p.pressed) {
    _isRotating = true;
    _mouseReference = {p.pressPosition.x, p.pressPosition.y, 0.f};
    isAngleSetToZero = false;
  }
  if (p.released) {
    isAngleSetToZero = true;
    _isRotating = false;
  } else if (_isRotating) {
    _mouseOffset = pointer3(in) - _mouseReference;
    currentX = p.position.x;
    _rotation.y = _mouseOffset.x * _sensitivity;
    _rotationFinal = lerp(_rotationFinal, _rotation, 5.f * dt);
    // The yaw aimed at comes from this step's movement alone: a finger held still aims at 0.
    self.setRotation(lerpRotation(self.rotation(), fromEulerDeg({0.f, _rotation.y * 20.f, 0.f}), 5.f * dt));
    PreviousX = p.position.x;
    _mouseReference = pointer3(in);
  }
  Vec3 e = self.localEulerDeg();
  const float yaw = isAngleSetToZero ? 0.f : clamp(WrapAngle(e.y), -20.f, 20.f);
  self.setLocalRotation(lerpRotation(self.localRotation(), fromEulerDeg({e.x, yaw, e.z}), 5.f * dt));
}

// ---- DragInX ----

void DragInX::describe(TypeBuilder<DragInX>& t) {
  t.setting("MainPlayer", &DragInX::MainPlayer).setting("forwardSpeed", &DragInX::forwardSpeed).setting("speed", &DragInX::speed);
}

void DragInX::onPhysicsStep(float) {
  GameManager& gm = GameManager::Instance.req("GameManager");
  if (!gm.isGameStart || gm.isGameOver) return;
  PlayerController& pc = PlayerController::Instance.req("PlayerController");
  if (!pc.CanMoveLeftRight) return;
  // The pace rises with the score: the factor is 0.525 at a score of 10 and 0.75 at 100. It is a
  // distance per physics step and does not depend on dt.
  placement().translate({0.f, 0.f, (0.5f + pc.PlayerScore * 0.0025f) * forwardSpeed}, Space::Self);
}

// ---- DragMovement ----

void DragMovement::describe(TypeBuilder<DragMovement>& t) { t.setting("playerRotation", &DragMovement::playerRotation); }

void DragMovement::onFrame(float) {
  const Input& in = engine().input();
  const PointerState& p = in.pointer();
  Placement& self = placement();
  if (p.pressed) {
    Camera& cam = mainCamera(engine());
    canDrag = true;
    screenPoint = cam.worldToScreen(self.position());
    // From where the press went down: a finger that moved on before this frame saw the press still drags.
    offset = self.position() - cam.screenToWorld({p.pressPosition.x, p.pressPosition.y, screenPoint.z});
  } else if (p.held && canDrag) {
    Camera& cam = mainCamera(engine());
    const float x = clamp((cam.screenToWorld({p.position.x, p.position.y, screenPoint.z}) + offset).x, -2.5f, 2.5f);
    Vec3 pos = self.position();
    self.setPosition({x, pos.y, pos.z});
  } else if (p.released) {
    canDrag = false;
  }
}

// ---- DragObject ----

void DragObject::describe(TypeBuilder<DragObject>& t) {
  t.setting("forwardSpeed", &DragObject::forwardSpeed)
      .setting("sensitivity", &DragObject::sensitivity)
      .setting("minX", &DragObject::minX)
      .setting("maxX", &DragObject::maxX);
}

void DragObject::onFrame(float dt) {
  GameManager& gm = GameManager::Instance.req("GameManager");
  if (!gm.isGameStart || gm.isGameOver) return;
  Placement& self = placement();
  if (gm.isPlayerReachAtTarget) {
    xRot = lerp(xRot, 0.f, dt);
    self.setLocalEulerDeg({0.f, clamp(WrapAngle(xRot * 20.f), -15.f, 15.f), 0.f});
    return;
  }
  const PointerState& p = engine().input().pointer();
  if (p.pressed) PreviousX = p.pressPosition.x;  // motion made before this frame saw the press counts
  if (p.held) {
    playerPos = self.position();
    currentX = p.position.x;
    if (currentX == PreviousX) {
      isAngleSetToZero = true;
    } else {
      isAngleSetToZero = false;
      const float sens = usableSensitivity(sensitivity, 1.f);
      xRot = lerp(xRot, xRot + (currentX - PreviousX) / sens, 4.f * dt);
    }
    PreviousX = p.position.x;
  }
  // Outside target mode the drag value turns nothing: only the advance happens here.
  PlayerController& pc = PlayerController::Instance.req("PlayerController");
  self.translate({0.f, 0.f, forwardSpeed + pc.PlayerScore * 0.005f}, Space::Self);
}
