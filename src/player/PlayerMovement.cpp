/*
 * Steers the character sideways by drag, and carries an object along a course path. In each
 * physics step PlayerMovement maps the pointer to a world point, eases tempxPosition towards it,
 * then places the character and its look targets and turns the model. MouseDown has to come before
 * HMovementSelf, since it fixes the depth, offset and camera pose the drag is measured with.
 * PathFollower works per frame instead, turning distanceTravelled into a position and rotation on
 * the path.
 */
#include "player/PlayerMovement.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/view/Camera.h"
#include "player/PlayerController.h"

using namespace eng;

namespace {
Camera& mainCamera(Engine& e) {
  Camera* cam = Camera::main(e);
  if (!cam) throw ContentFault("no main camera");
  return *cam;
}
}  // namespace

void PlayerMovement::describe(TypeBuilder<PlayerMovement>& t) {
  t.setting("mainPlayer", &PlayerMovement::mainPlayer)
      .setting("viewMainTarget", &PlayerMovement::viewMainTarget)
      .setting("viewTarget", &PlayerMovement::viewTarget)
      .setting("sidespeed", &PlayerMovement::sidespeed)
      .setting("forwardSpeed", &PlayerMovement::forwardSpeed)
      .setting("minX", &PlayerMovement::minX)
      .setting("maxX", &PlayerMovement::maxX)
      .setting("isPlayerWalk", &PlayerMovement::isPlayerWalk)
      .setting("sharkTurnLimit", &PlayerMovement::sharkTurnLimit);
}

// Limits the turn by bounding x against z: with a limit of 10 degrees and d at x 3, z 2, the bound
// is tan(10°) * 2, about 0.35, so x becomes 0.35. A limit of 0 or less leaves the direction free
// apart from dropping y.
Vec3 PlayerMovement::lookDirection(Vec3 d, float limitDeg) {
  d.y = 0.f;
  if (!(limitDeg > 0.f)) return d;
  // A target beside or behind would make the bounds zero or reversed, so the model faces straight
  // ahead.
  if (d.z <= 0.f) return kVecForward;
  // The cap at 89 keeps the tangent finite and positive.
  const float most = std::tan(glm::radians(std::min(limitDeg, 89.f)));
  d.x = clamp(d.x, -most * d.z, most * d.z);
  return d;
}

void PlayerMovement::PlayerMoveLimit(float minX_Value, float maxX_Value) {
  minX = minX_Value;
  maxX = maxX_Value;
}

void PlayerMovement::onPhysicsStep(float dt) {
  GameManager& gm = GameManager::Instance.req("GameManager");
  if (!gm.isGameStart || gm.isGameOver || !isPlayerWalk) return;
  const PointerState& p = engine().input().pointer();
  if (p.pressed) {
    MouseDown();
    // The finger may have moved since the press went down (frames without a step): that motion counts now.
    if (p.held) HMovementSelf(dt);
  } else if (p.held && canDrag) {
    HMovementSelf(dt);
  } else if (p.released && !IsSharkAttacked) {
    canDrag = false;
    offset = kVecZero;
    screenPoint = kVecZero;
  }
  Placement& self = placement();
  Vec3 pos = self.position();
  // World x is rewritten from tempxPosition in every active step, dragging or not, so a sideways
  // push from elsewhere does not last. Change tempxPosition to move the character across.
  self.setPosition({tempxPosition, pos.y, pos.z});
  Placement& look = viewTarget->placement();
  Vec3 lp = look.position();
  look.setPosition({cursorPosition.x, lp.y, lp.z});
  viewMainTarget->placement().setPosition(self.position());
  if (canDrag) {
    // Needs viewTarget already moved to the cursor's x above, as its position is what the model
    // turns towards.
    SmoothLook(look.position(), dt);
  } else {
    Placement& model = mainPlayer->placement();
    model.setRotation(slerp(model.rotation(), kQuatIdentity, 20.f * dt));
  }
  // A fixed distance per step, not scaled by dt: a forwardSpeed of 0.1 moves 0.06 each step.
  // viewMainTarget was placed before this, so it trails by that amount.
  self.translate({0.f, 0.f, 0.6f * forwardSpeed}, Space::Self);
}

void PlayerMovement::MouseDown() {
  canDrag = true;
  IsSharkAttacked = false;
  Camera& cam = mainCamera(engine());
  pressView_ = cam.pose();
  Vec3 pos = placement().position();
  screenPoint = cam.worldToScreen(pos, pressView_);
  Vec2 pointer = engine().input().pointerPressPosition();
  // The offset keeps the character from jumping to the finger: at x 1 with the press mapping to
  // 0.4 it is 0.6, so a finger moved to 0.9 aims at 1.5.
  offset = pos - cam.screenToWorld({pointer.x, pointer.y, screenPoint.z}, pressView_);
}

void PlayerMovement::HMovementSelf(float dt) {
  Camera& cam = mainCamera(engine());
  Vec2 pointer = engine().input().pointerPosition();
  cursorPosition = cam.screenToWorld({pointer.x, pointer.y, screenPoint.z}, pressView_) + offset;
  cursorPosition.x = clamp(cursorPosition.x, minX, maxX);
  // With sidespeed 12 and a step of 0.02 this covers 0.24 of the remaining gap. Against a wall x
  // holds still, while cursorPosition goes on following the finger.
  if (!GameManager::Instance->IsCollidedWithWall) tempxPosition = lerp(tempxPosition, cursorPosition.x, sidespeed * dt);
}

void PlayerMovement::SmoothLook(const Vec3& targetPositon, float dt) {
  Vec3 d = targetPositon - placement().position();
  Placement& model = mainPlayer->placement();
  const PlayerController* pc = PlayerController::Instance.get();
  // Passing 0 means no limit, which also covers a controller that is gone.
  Quat look = lookRotation(lookDirection(d, pc && pc->IsSharkAttack ? sharkTurnLimit : 0.f), kVecUp, model.rotation());
  model.setRotation(slerp(model.rotation(), look, 20.f * dt));
}

// ---- PathFollower ----

void PathFollower::describe(TypeBuilder<PathFollower>& t) {
  t.setting("trackLoom", &PathFollower::trackLoom).setting("endOfPathInstruction", &PathFollower::endOfPathInstruction);
  t.op("OnPathChanged", &PathFollower::OnPathChanged);
}

void PathFollower::onStart() {
  CoursePath* path = trackLoom.get();
  if (!path) return;
  SceneObject* parent = path->object().parent();
  if (!parent) throw ContentFault("the course path '" + path->object().path() + "' has no parent object");
  parent->setActive(true);
  // Subscribed only when a path is set.
  subscription_ = path->subscribe(*this, [this] { OnPathChanged(); });
}

void PathFollower::onFrame(float dt) {
  GameManager& gm = GameManager::Instance.req("GameManager");
  CoursePath* path = trackLoom.get();
  // Without the character (a clean-up volume may take it mid-run) there is nothing to carry: stop quietly
  // rather than with a line a frame.
  PlayerController* pc = PlayerController::Instance.get();
  if (!gm.isGameStart || gm.isGameOver || !path || !pc) return;
  // Only the distance waits on CanMoveForword; the object is still placed every frame, so it stays
  // on its path while held.
  if (pc->CanMoveForword) distanceTravelled += pc->speed * dt;
  placement().setPosition(path->pointAtDistance(distanceTravelled, endOfPathInstruction));
  placement().setRotation(path->rotationAtDistance(distanceTravelled, endOfPathInstruction));
}

void PathFollower::OnPathChanged() {
  // The old distance may mean another place on the changed path, so it is measured afresh from
  // where the object stands.
  if (CoursePath* path = trackLoom.get()) distanceTravelled = path->closestDistance(placement().position());
}
