// Course hazards that end the level, the wall volumes that disarm them, the cage that drops when
// released, props that sound when bumped, and clean-up volumes that remove whatever falls into them.
#pragma once
#include <memory>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class SpringJoint;
}

class Obstacles : public eng::Component {
 public:
  std::string Name;
  float Coins = 0.f;
  std::shared_ptr<const eng::ObjectTemplate> effect;
  bool IsPlayerCollided = false;

  static void describe(eng::TypeBuilder<Obstacles>& t);
  void DeathTrigger();
  void EffectControll();
  void PlayerCollidedWithWall();
  void PlayerNotCollidedWithWall();
};

class CageUpper : public eng::Component {
 public:
  eng::Ref<eng::SceneObject> Obstacle;
  eng::Ref<eng::SpringJoint> CageSpring;

  static void describe(eng::TypeBuilder<CageUpper>& t);
  void ReleaseCage();
};

class Extras : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<Extras>&) {}
  void onContact(eng::SceneObject& other) override;
};

class Destroyer : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<Destroyer>&) {}
  void onContact(eng::SceneObject& other) override;
  void onTriggerEnter(eng::SceneObject& other) override;
};

// Scene props with no behaviour of their own.
class Granny : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<Granny>& t);
  void Attack() {}
};

class Ground : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<Ground>&) {}
  void onContact(eng::SceneObject&) override {}
};
