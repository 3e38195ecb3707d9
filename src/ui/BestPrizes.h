// The prize-chest screen: up to three chests open, each revealing 5 to 45 gems that an OpenChest pays in
// batches of 5 flying to the HUD counter; a key mark per chest; the continue control after the third.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Routine.h"

class OpenChest;

class BestPrizes : public eng::Component {
 public:
  std::vector<eng::Ref<eng::SceneObject>> key;
  eng::Ref<eng::SceneObject> bottomButton;
  int32_t totalchestOpen = 0;

  static void describe(eng::TypeBuilder<BestPrizes>& t);

  // A chest's button, passing the chest. Each chest opens once: its button is disabled and a second
  // press of the same chest is not counted as a further chest.
  void GetReward(eng::SceneObject* gemsParent);
  // The continue control: once every opened chest has paid its last batch, on to the next level.
  void Continue();
  // Every opened chest revealed and paid in full.
  bool allPaid() const;
  // The continue control was pressed: the next level follows the last batch.
  bool continuing() const { return continuing_; }

 private:
  void reveal(eng::SceneObject& chest);
  eng::Routine continueWhenPaid();
  std::vector<eng::Ref<eng::SceneObject>> opened_;
  std::vector<eng::Ref<OpenChest>> payers_;
  int32_t revealsPending_ = 0;
  bool continuing_ = false;
};

// Added to a chest when it is revealed: pays `length` batches of 5 gems, one every 0.1 s.
class OpenChest : public eng::Component {
 public:
  int32_t index = 0;
  int32_t length = 0;

  static void describe(eng::TypeBuilder<OpenChest>& t);
  void GiveReward(int32_t counter);
  void MoveGems();
  bool paidAll() const { return index >= length; }
};
