// The character's career during a run: a level starts the character at its own stage, and each score
// threshold the run reaches moves it one stage up (outfit, walk, cap at Graduate, sound, pulse, effect).
// The change is celebrated on the move, never with a stop: a drawn hop and the stage's name popping up.
// Stages never go down within a run.
#pragma once
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "player/PlayerController.h"

namespace eng {
class Flourish;
class UiText;
}  // namespace eng

class CareerProgress : public eng::Component {
 public:
  PlayerController::Stages startStage = PlayerController::Stages::Student;
  // Scores (rounded down) at which the character gains a stage over the level's start, in rising order.
  std::vector<int32_t> stageScores{25, 45, 65, 85};
  // Both optional: the model's drawn hop, and a label that shows the new stage's name (its own bindings
  // pop and fade it when it comes into play).
  eng::Ref<eng::Flourish> celebration;
  eng::Ref<eng::UiText> stageText;

  static void describe(eng::TypeBuilder<CareerProgress>& t);
  void onStart() override;
  void onFrame(float dt) override;

  // The stage a run of this level has reached at `score`.
  int32_t stageFor(float score) const;

 private:
  void celebrate(int32_t stage);
  bool walkShown_ = false;
};
