// The bridge: narrows or widens the lane, switches the character's physics between walking on the deck
// and running on the road, and throws the character off to end the level.
#pragma once
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

class Bridge : public eng::Component {
 public:
  eng::Ref<eng::SceneObject> Player;
  bool IsCurved_X = false;
  bool IsBridged = false;
  float BeforeMinXPos = -1.f;
  float BeforeMaxXPos = 1.f;
  float AfterMinXPos = -3.f;
  float AfterMaxXPos = 3.f;

  static void describe(eng::TypeBuilder<Bridge>& t);
  void PlayermoveLimit(const std::string& Limit);
  void ChangePlayerPhysics(const std::string& condition);
  void DeathTrigger();
};
