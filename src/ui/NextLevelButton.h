// The level-complete screen's next control: starts the level's reward flight and moves on to the next
// level once its last share has landed, so the reward is paid in full before the scene reloads.
#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

class GemsCollectionControll;

class NextLevelButton : public eng::Component {
 public:
  eng::Ref<GemsCollectionControll> rewardFlight;  // the screen's flight; none: move on at once
  eng::Ref<eng::SceneObject> nextScreen;           // shown once paid instead of the next level (the chests)
  bool pressed = false;

  static void describe(eng::TypeBuilder<NextLevelButton>& t);
  void Press();
};
