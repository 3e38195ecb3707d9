#include "hazards/Swimmer.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/tween/SceneTweenSet.h"
#include "platform/view/Animator.h"
#include "player/PlayerController.h"

using namespace eng;

void Swimmer::describe(TypeBuilder<Swimmer>& t) {
  t.setting("IsMale", &Swimmer::IsMale)
      .setting("MinXLimite", &Swimmer::MinXLimite)
      .setting("MaxXLimite", &Swimmer::MaxXLimite)
      .setting("SwimmerCharacter", &Swimmer::SwimmerCharacter)
      .setting("FastSwimSpeed", &Swimmer::FastSwimSpeed)
      .setting("DistanceFromShark", &Swimmer::DistanceFromShark)
      .setting("FastSwimTarget", &Swimmer::FastSwimTarget)
      .setting("AllPaths", &Swimmer::AllPaths);
}

void Swimmer::onStart() {
  anim = SwimmerCharacter.req("SwimmerCharacter").get<Animator>();
  temppositon = placement().position();
}

void Swimmer::onFrame(float) {
  // Held: whatever else moves the swimmer object, its x stays at the clamped start value.
  Vec3 now = placement().position();
  temppositon.y = now.y;
  temppositon.z = now.z;
  temppositon.x = clamp(temppositon.x, MinXLimite, MaxXLimite);
  placement().setPosition(temppositon);

  SceneObject& figure = SwimmerCharacter.req("SwimmerCharacter");
  // The character can be gone (a fall off the bridge into a clean-up volume): nothing to flee from, and no
  // line a frame about it, as the camera and the progress bar do.
  PlayerController* character = PlayerController::Instance.get();
  if (!character) return;
  PlayerController& pc = *character;
  const float d = distance(figure.placement().position(), pc.placement().position());
  if (!IsPlayerNear && d < DistanceFromShark) {
    if (auto* path = figure.get<SceneTweenSet>()) path->kill();
    IsPlayerNear = true;
    GameManager::Instance.req("GameManager").PlaySound(IsMale ? "MaleScream" : "FemaleScream");
  }
  if (!IsPlayerNear) return;
  // Per frame, as designed: the flight is faster at a higher frame rate.
  Vec3 target = FastSwimTarget.req("FastSwimTarget").placement().position();
  figure.placement().setPosition(moveTowards(figure.placement().position(), target, FastSwimSpeed));
  figure.placement().lookAt(target);
  // The distance from before this frame's move: a swimmer first reached within range screams and is caught at once.
  if (d <= pc.AttackRange) {
    pc.SharkAttack();
    log().info("shark collision with swimmer");
    pc.DeadSwimerActivate(IsMale);
    scene().destroy(object());
  }
}

void BodyExplosion::describe(TypeBuilder<BodyExplosion>& t) {
  t.setting("ExplosionSpeed", &BodyExplosion::ExplosionSpeed)
      .setting("BloodParticle", &BodyExplosion::BloodParticle)
      .setting("Score", &BodyExplosion::Score);
  t.op("SwimmerExplote", &BodyExplosion::SwimmerExplote);
}

void BodyExplosion::onStart() { invoke("SwimmerExplote", 1.f); }

void BodyExplosion::SwimmerExplote() {
  // Collected in full before the loop, since detaching parts changes the hierarchy being searched.
  std::vector<RigidBody*> parts;
  object().getAllInChildren(parts);
  for (RigidBody* rb : parts) {
    Placement& p = rb->placement();
    rb->object().setParent(nullptr, true);
    Vec3 e = p.eulerDeg();
    const float yaw = static_cast<float>(rng().range(0, 360));
    p.setEulerDeg({e.x, yaw, e.z});
    // A kinematic body ignores forces, so this must come before addForce.
    rb->isKinematic = false;
    // Read after the new yaw is set, so each part flies the way it now faces. With forward (0.6,
    // 0, 0.8), h 2, l 12 and speed 50 the force is (60, 600, 2000).
    const Vec3 f = p.forward();
    const float h = static_cast<float>(rng().range(-3, 3));
    const float l = static_cast<float>(rng().range(10, 15));
    rb->addForce(Vec3(f.x * h, l, f.z * 50.f) * ExplosionSpeed);
  }
  BloodParticle.req("BloodParticle").setActive(true);
  GameManager& gm = GameManager::Instance.req("GameManager");
  gm.VibrationMobile(HapticTypes::LightImpact);
  gm.PlaySound("Eat");
  PlayerController::Instance.req("PlayerController").PickItems(Score);
  gm.ShowPraiseText();
  scene().destroy(object(), 1.f);
}

void SharkAttack::describe(TypeBuilder<SharkAttack>& t) { t.op("SharkAttackk", &SharkAttack::SharkAttackk); }

void SharkAttack::SharkAttackk() {
  PlayerController& pc = PlayerController::Instance.req("PlayerController");
  // A toggle, not a set: calls must come in pairs, or the flag stays reversed.
  pc.IsSharkAttack = !pc.IsSharkAttack;
}
