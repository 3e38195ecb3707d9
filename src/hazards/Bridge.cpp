/*
 * Acts on the character from outside: each operation looks up the PlayerMovement or RigidBody on
 * the Player reference and changes it directly, keeping no state here. Two operations take a text
 * condition and treat exactly "before" as the deck state and any other text, even an empty one, as
 * the road state. The third pushes the character off and ends the level through GameManager.
 */
#include "hazards/Bridge.h"

#include "core/GameManager.h"
#include "platform/core/DiagLog.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "player/PlayerMovement.h"

using namespace eng;

namespace {
constexpr float kThrowForce = 1000.f;
}

void Bridge::describe(TypeBuilder<Bridge>& t) {
  t.setting("Player", &Bridge::Player)
      .setting("IsCurved_X", &Bridge::IsCurved_X)
      .setting("IsBridged", &Bridge::IsBridged)
      .setting("BeforeMinXPos", &Bridge::BeforeMinXPos)
      .setting("BeforeMaxXPos", &Bridge::BeforeMaxXPos)
      .setting("AfterMinXPos", &Bridge::AfterMinXPos)
      .setting("AfterMaxXPos", &Bridge::AfterMaxXPos);
  t.op("PlayermoveLimit", &Bridge::PlayermoveLimit)
      .op("ChangePlayerPhysics", &Bridge::ChangePlayerPhysics)
      .op("DeathTrigger", &Bridge::DeathTrigger);
}

// With the default settings "before" gives x from -1 to 1, and anything else gives -3 to 3.
void Bridge::PlayermoveLimit(const std::string& Limit) {
  PlayerMovement& pm = req(Player.req("Player").get<PlayerMovement>(), "PlayerMovement on Player");
  if (Limit == "before") {
    pm.PlayerMoveLimit(BeforeMinXPos, BeforeMaxXPos);
    log().info("before");
  } else {
    pm.PlayerMoveLimit(AfterMinXPos, AfterMaxXPos);
    log().info("after");
  }
}

void Bridge::ChangePlayerPhysics(const std::string& condition) {
  RigidBody& rb = req(Player.req("Player").get<RigidBody>(), "RigidBody on Player");
  // Start from no constraints, or the height lock set by the other branch would survive and the
  // character could not fall from the deck.
  rb.clearConstraints();
  if (condition == "before") {
    // On the deck the character may fall, but never tip over.
    rb.constraints.freezeRotationX = true;
    rb.constraints.freezeRotationZ = true;
    rb.useGravity = true;
    log().info("Unfreeze");
  } else {
    // Gravity goes off together with the height lock, so the character stays at the height it has
    // at the moment of this call. Rotation about y stays free in both states.
    rb.constraints.freezePositionY = true;
    rb.constraints.freezeRotationX = true;
    rb.constraints.freezeRotationZ = true;
    rb.useGravity = false;
    log().info("freeze");
  }
}

// A locked y position would cancel the vertical part of the push, so the fall depends on
// ChangePlayerPhysics("before") having run last. For an upright bridge the force is (0, -1000, 0).
void Bridge::DeathTrigger() {
  SceneObject& player = Player.req("Player");
  // Along the bridge's own down axis: a tilted bridge throws at a slant.
  req(player.get<RigidBody>(), "RigidBody on Player").addForce(-placement().up() * kThrowForce);
  req(player.get<PlayerMovement>(), "PlayerMovement on Player").forwardSpeed = 0.f;
  GameManager& gm = GameManager::Instance.req("GameManager");
  gm.isGameOver = true;
  gm.GameOver();
}
