#include "player/CareerProgress.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/GameManager.h"
#include "platform/view/Animator.h"
#include "player/PlayerMovement.h"

using namespace eng;

namespace {
constexpr int32_t kTopStage = static_cast<int32_t>(PlayerController::Stages::Einstein);
}

void CareerProgress::describe(TypeBuilder<CareerProgress>& t) {
  t.setting("startStage", &CareerProgress::startStage)
      .setting("stageScores", &CareerProgress::stageScores)
      .setting("happyPause", &CareerProgress::happyPause);
  t.op("EndHappy", &CareerProgress::EndHappy);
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
  // Celebrate only on the open course: not while a block is pushed, nor once the finish has the character.
  PlayerMovement* pm = pc->playerMovement.get();
  const bool walking = pm && pm->isPlayerWalk;
  if (happyPause > 0.f && !happy_ && walking && pc->CanMoveForword && pc->CanMoveLeftRight) {
    happy_ = true;
    pc->CanPlayHappyAnimation(1);
    invoke("EndHappy", happyPause);
  }
}

void CareerProgress::EndHappy() {
  if (!happy_) return;
  happy_ = false;
  PlayerController& pc = PlayerController::Instance.req("PlayerController");
  GameManager& gm = GameManager::Instance.req("GameManager");
  PlayerMovement* pm = pc.playerMovement.get();
  // The finish or a game over may have taken the character meanwhile: then it is not ours to walk on.
  if (gm.isGameOver || !pm || !pm->isPlayerWalk || pc.CanMoveForword) return;
  pc.BackToWalkAnimation();
}
