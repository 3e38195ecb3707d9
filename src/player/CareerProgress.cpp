#include "player/CareerProgress.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/GameManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiText.h"
#include "platform/view/Animator.h"
#include "platform/view/DrawnEffects.h"

using namespace eng;

namespace {
constexpr int32_t kTopStage = static_cast<int32_t>(PlayerController::Stages::Einstein);
}

void CareerProgress::describe(TypeBuilder<CareerProgress>& t) {
  t.setting("startStage", &CareerProgress::startStage)
      .setting("stageScores", &CareerProgress::stageScores)
      .setting("celebration", &CareerProgress::celebration)
      .setting("stageText", &CareerProgress::stageText);
}

int32_t CareerProgress::stageFor(float score) const {
  int32_t stage = clamp(static_cast<int32_t>(startStage), 0, kTopStage);
  const int32_t whole = truncSat(std::floor(score));
  for (int32_t threshold : stageScores)
    if (whole >= threshold) ++stage;
  return std::min(stage, kTopStage);
}

void CareerProgress::onStart() {
  PlayerController& pc = PlayerController::Instance.req("PlayerController");
  const int32_t stage = clamp(static_cast<int32_t>(startStage), 0, kTopStage);
  pc.stages = static_cast<PlayerController::Stages>(stage);
  // The level's starting outfit, quietly: no sound, pulse or effect before the run.
  pc.DressChange(stage, false);
  pc.cap->setActive(stage == 4);
}

void CareerProgress::onFrame(float) {
  GameManager* gm = GameManager::Instance.get();
  PlayerController* pc = PlayerController::Instance.get();
  if (!gm || !pc || !gm->isGameStart || gm->isGameOver) return;
  const int32_t current = static_cast<int32_t>(pc->stages);
  if (!walkShown_) {
    // The tap starts the first walk; a level that starts higher walks as its own stage.
    walkShown_ = true;
    if (current != 0) pc->PlayAnimation("Walk" + std::to_string(current));
  }
  const int32_t reached = stageFor(pc->PlayerScore);
  if (reached <= current) return;
  pc->stages = static_cast<PlayerController::Stages>(reached);
  pc->StageChange(reached, true);
  celebrate(reached);
}

void CareerProgress::celebrate(int32_t stage) {
  if (Flourish* f = celebration.get()) f->Hop();
  if (UiText* label = stageText.get()) {
    const auto& names = enumNames(static_cast<PlayerController::Stages*>(nullptr));
    label->setText(at(names, stage) + "!");
    // Off and on again, so a second change within the label's own show starts it afresh.
    label->object().setActive(false);
    label->object().setActive(true);
  }
}
