/*
 * Handles the end of a run: GotoTarget hides the gameplay panel and tweens the player to the
 * target, while CrossedWinningLine turns the stage bar's fill into a win or a loss. Both are
 * registered by name as operations and reach the rest of the game through the GameManager and
 * PlayerController instances.
 */
#include "core/GameEvents.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "platform/view/Animator.h"
#include "player/PlayerController.h"
#include "player/PlayerMovement.h"
#include "ui/UiManager.h"

using namespace eng;

void GameEvents::describe(TypeBuilder<GameEvents>& t) {
  t.setting("Effects", &GameEvents::Effects).setting("animOfficer", &GameEvents::animOfficer).setting("animGraduate", &GameEvents::animGraduate);
  t.op("GotoTarget", &GameEvents::GotoTarget).op("CrossedWinningLine", &GameEvents::CrossedWinningLine);
}

void GameEvents::GotoTarget(SceneObject* target) {
  engine().tweens().restart("ZoomOut");
  GameManager& gm = GameManager::Instance.req("GameManager");
  gm.PlaySound("Win");
  PlayerController& pc = PlayerController::Instance.req("PlayerController");
  // The walk flag is cleared before the tween takes over the player's position.
  pc.playerMovement->isPlayerWalk = false;
  gm.uiManager->gamePlay.panel->setActive(false);
  Vec3 to = req(target, "target").placement().position();
  // A fixed 2 s whatever the distance.
  engine().tweens().move(pc.object(), to, 2.0f).ease(Ease::Linear);
}

void GameEvents::CrossedWinningLine() {
  GameManager& gm = GameManager::Instance.req("GameManager");
  float fill = gm.uiManager->gamePlay.imgStagesRed->fill();
  // The comparison is strict: a fill of exactly 0.9f loses, 0.91 wins.
  if (fill > 0.9f) {
    Effects->setActive(true);
    gm.GameComplete();
  } else {
    gm.GameOver();
  }
}

void StampActivation::describe(TypeBuilder<StampActivation>& t) {
  t.setting("CertificateStamp", &StampActivation::CertificateStamp);
  t.op("ActivateStamp", &StampActivation::ActivateStamp);
}

void StampActivation::ActivateStamp() { CertificateStamp->setActive(true); }
