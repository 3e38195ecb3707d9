// Gem flights into the HUD counter: a reward flight that credits an equal share per landing, and a single
// HUD gem image that flies from a launch point (already credited by its launcher).
#pragma once
#include <functional>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/tween/TweenSystem.h"

class GemsCollectionControll : public eng::Component {
 public:
  int32_t index = 0;
  int32_t index1 = 0;
  int32_t index2 = 0;
  float pricepercash = 0.f;
  float totalCash = 0.f;
  eng::Ref<eng::SceneObject> TargetPosition;
  eng::Ref<eng::SceneObject> StartingPosition;
  eng::Vec3 Position2d{0.f};
  eng::Sequence mySequence;

  static void describe(eng::TypeBuilder<GemsCollectionControll>& t);
  void onActivate() override;
  void NextCashFloat();
  void MoveToTarget();
  void AnimateCashs();
  void Deactive();

  // Runs once the last share of a flight has been credited (scene wiring: reload after the reward).
  std::function<void()> whenPaid;
  bool paid() const { return paid_; }
  // What this flight has credited so far.
  double credited() const { return credited_; }

 private:
  void landing();
  int32_t imageCount() const;
  bool paid_ = false;
  double reward_ = 0.0;    // totalCash at the flight's start
  double credited_ = 0.0;  // what this flight's landings have added to the stored total
};

class GemsMove : public eng::Component {
 public:
  eng::Vec3 startingPosition{0.f};
  static void describe(eng::TypeBuilder<GemsMove>& t);
  void onActivate() override;
  void AnimateCoins();
};
