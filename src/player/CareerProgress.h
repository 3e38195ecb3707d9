// The character's career during a run: a level starts the character at its own stage, and each score
// threshold the run reaches moves it one stage up (outfit, walk, cap at Graduate, sound, pulse, effect),
// with a short happy pause before it walks on. Stages never go down within a run.
#pragma once
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "player/PlayerController.h"

class CareerProgress : public eng::Component {
 public:
  PlayerController::Stages startStage = PlayerController::Stages::Student;
  // Scores (rounded down) at which the character gains a stage over the level's start, in rising order.
  std::vector<int32_t> stageScores{25, 45, 65, 85};
  float happyPause = 0.8f;  // seconds the character stops to celebrate a new stage

  static void describe(eng::TypeBuilder<CareerProgress>& t);
  void onStart() override;
  void onFrame(float dt) override;

  // The stage a run of this level has reached at `score`.
  int32_t stageFor(float score) const;
  void EndHappy();

 private:
  bool walkShown_ = false;
  bool happy_ = false;
};
