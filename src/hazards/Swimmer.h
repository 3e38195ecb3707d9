// The water section: swimmers that flee from the shark character and are caught within its attack range,
// the dead-swimmer figure that bursts into its body parts, and the shark volume's switch.
#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class Animator;
}

class Swimmer : public eng::Component {
 public:
  bool IsMale = true;
  float MinXLimite = -3.7f;
  float MaxXLimite = -2.7f;
  eng::Ref<eng::SceneObject> SwimmerCharacter;
  float FastSwimSpeed = 0.17f;
  float DistanceFromShark = 10.f;
  eng::Ref<eng::Animator> anim;
  eng::Ref<eng::SceneObject> FastSwimTarget;
  bool IsPlayerNear = false;
  std::vector<eng::Ref<eng::SceneObject>> AllPaths;
  eng::Vec3 temppositon{0.f};

  static void describe(eng::TypeBuilder<Swimmer>& t);
  void onStart() override;
  void onFrame(float dt) override;
};

class BodyExplosion : public eng::Component {
 public:
  float ExplosionSpeed = 50.f;
  eng::Ref<eng::SceneObject> BloodParticle;
  float Score = 20.f;

  static void describe(eng::TypeBuilder<BodyExplosion>& t);
  void onStart() override;
  void SwimmerExplote();
};

class SharkAttack : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<SharkAttack>& t);
  void SharkAttackk();
};
