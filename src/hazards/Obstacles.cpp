/*
 * Ends the level when an obstacle is triggered, unless a wall flag or the obstacle's own latch
 * blocks it. The wall flag lives on GameManager and is shared by every obstacle, while
 * IsPlayerCollided belongs to one obstacle and is not cleared here. The other components are
 * independent: a cage that is cut loose and then plays its tween, a bump sound, and a volume that
 * destroys what touches it.
 */
#include "hazards/Obstacles.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/physics/SpringJoint.h"
#include "platform/scene/Scene.h"
#include "platform/tween/SceneTweenSet.h"
#include "player/PlayerController.h"
#include "player/PlayerMovement.h"

using namespace eng;

void Obstacles::describe(TypeBuilder<Obstacles>& t) {
  t.setting("Name", &Obstacles::Name)
      .setting("Coins", &Obstacles::Coins)
      .setting("effect", &Obstacles::effect)
      .setting("IsPlayerCollided", &Obstacles::IsPlayerCollided);
  t.op("DeathTrigger", &Obstacles::DeathTrigger)
      .op("EffectControll", &Obstacles::EffectControll)
      .op("PlayerCollidedWithWall", &Obstacles::PlayerCollidedWithWall)
      .op("PlayerNotCollidedWithWall", &Obstacles::PlayerNotCollidedWithWall);
}

void Obstacles::DeathTrigger() {
  GameManager& gm = GameManager::Instance.req("GameManager");
  // A wall volume holding the flag disarms every obstacle; this one stays armed for later.
  if (gm.IsCollidedWithWall || IsPlayerCollided) return;
  PlayerController& pc = PlayerController::Instance.req("PlayerController");
  req(pc.object().get<PlayerMovement>(), "PlayerMovement on the player").forwardSpeed = 0.f;
  gm.PlaySound("Captured");
  // This also sets the latch, so a second trigger arriving while GameOver runs already returns at
  // the guard.
  EffectControll();
  gm.isGameOver = true;
  gm.GameOver();
  IsPlayerCollided = true;
  log().info("death trigger");
}

// Callable by itself as an operation, and then it uses the obstacle up: a later DeathTrigger
// returns early, even if no effect is assigned. The spawned copy is removed after a delay of 2, so
// effects do not pile up.
void Obstacles::EffectControll() {
  if (effect) {
    if (SceneObject* copy = scene().spawn(*effect, placement().position(), kQuatIdentity)) scene().destroy(*copy, 2.f);
  }
  IsPlayerCollided = true;
}

// A single flag, not a count: the latest call from any wall decides for all obstacles.
void Obstacles::PlayerCollidedWithWall() { GameManager::Instance.req("GameManager").IsCollidedWithWall = true; }

void Obstacles::PlayerNotCollidedWithWall() { GameManager::Instance.req("GameManager").IsCollidedWithWall = false; }

void CageUpper::describe(TypeBuilder<CageUpper>& t) {
  t.setting("Obstacle", &CageUpper::Obstacle).setting("CageSpring", &CageUpper::CageSpring);
  t.op("ReleaseCage", &CageUpper::ReleaseCage);
}

void CageUpper::ReleaseCage() {
  CageSpring.req("CageSpring").setConnectedBody(nullptr);
  SceneObject& cage = Obstacle.req("Obstacle");
  // Detached before the tween starts, so later movement of the old parent no longer carries the
  // cage along.
  cage.setParent(nullptr, true);
  req(cage.get<SceneTweenSet>(), "SceneTweenSet on the cage").play();
}

void Extras::onContact(SceneObject& other) {
  if (!other.compareTag("Player")) return;
  GameManager::Instance.req("GameManager").PlaySound("Dotch");
  log().info("extra sound");
}

// There is no tag check, so the player would be removed like anything else. Solid contacts and
// triggers are both handled, whichever kind the volume's collider reports.
void Destroyer::onContact(SceneObject& other) { scene().destroy(other); }

void Destroyer::onTriggerEnter(SceneObject& other) { scene().destroy(other); }

// The operation has an empty body: calling "Attack" by name does nothing.
void Granny::describe(TypeBuilder<Granny>& t) { t.op("Attack", &Granny::Attack); }
