#include "ui/RunScoreLabel.h"

#include <cmath>

#include "core/GameManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiText.h"
#include "player/PlayerController.h"

using namespace eng;

void RunScoreLabel::describe(TypeBuilder<RunScoreLabel>& t) {
  t.setting("prefix", &RunScoreLabel::prefix).setting("target", &RunScoreLabel::target);
}

std::string RunScoreLabel::textFor(float score) const {
  auto whole = [](float v) { return std::isfinite(v) ? std::to_string(int(std::floor(clamp(v, -1e6f, 1e6f)))) : std::string("0"); };
  return prefix + whole(score) + " % \u2014 " + whole(target) + " % needed";
}

void RunScoreLabel::onActivate() {
  // The character may be gone by the time the screen shows (a fall into a clean-up volume): the score the
  // level ended with stands. No player and no ended level (a menu preview, a broken scene): this one call
  // stops with its error line.
  float score = 0.f;
  GameManager* gm = GameManager::Instance.get();
  if (PlayerController* pc = PlayerController::Instance.get()) score = pc->PlayerScore;
  else if (gm && gm->reportedScore) score = *gm->reportedScore;
  else score = PlayerController::Instance.req("PlayerController").PlayerScore;
  UiText* label = object().get<UiText>();
  if (!label) throw ContentFault("RunScoreLabel needs a UiText or RichText on its object");
  label->setText(textFor(score));
}
