/*
 * Keeps the player's score and turns game events into animation triggers, outfits, sounds and
 * haptics. Items and gates change the score and redraw the stage bar, but leave stages alone;
 * CareerProgress compares the score with its thresholds, sets stages and then calls StageChange.
 * Movement is held and released through flags that PlayerMovement and PathFollower read. The
 * object reaches the bar and sounds through GameManager::Instance, so that must exist before
 * onStart runs.
 */
#include "player/PlayerController.h"

#include <cmath>

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenSystem.h"
#include "platform/view/Animator.h"
#include "player/PlayerMovement.h"
#include "ui/UiManager.h"

using namespace eng;

Ref<PlayerController> PlayerController::Instance;

const std::vector<std::string>& enumNames(PlayerController::Stages*) {
  // Callers index this list with the enum's number, so the order matters: 4 gives Graduate, the
  // stage at which StageChange shows the cap.
  static const std::vector<std::string> names{"Student", "Junior", "Senior", "Bachelor", "Graduate",
                                              "Master", "Professor", "PHD", "Einstein"};
  return names;
}

void PlayerController::describe(TypeBuilder<PlayerController>& t) {
  t.setting("AttackRange", &PlayerController::AttackRange)
      .setting("DeadSwimmerInstantiatePos", &PlayerController::DeadSwimmerInstantiatePos)
      .setting("DeadSwimmerMale", &PlayerController::DeadSwimmerMale)
      .setting("DeadSwimmerFemale", &PlayerController::DeadSwimmerFemale)
      .setting("anim", &PlayerController::anim)
      .setting("speed", &PlayerController::speed)
      .setting("stageSliderPosition", &PlayerController::stageSliderPosition)
      .setting("dress", &PlayerController::dress)
      .setting("cap", &PlayerController::cap)
      .setting("stageChangeEffect", &PlayerController::stageChangeEffect)
      .setting("starEffect", &PlayerController::starEffect)
      .setting("stages", &PlayerController::stages)
      .setting("playerMovement", &PlayerController::playerMovement);
  t.op("PickItems", &PlayerController::PickItems)
      .op("PassoutFromGate", &PlayerController::PassoutFromGate)
      .op("PlayAnimation", &PlayerController::PlayAnimation)
      .op("BackToWalkAnimation", &PlayerController::BackToWalkAnimation)
      .op("CameraTurnToStamp", &PlayerController::CameraTurnToStamp)
      .op("SharkAttack", &PlayerController::SharkAttack)
      .op("DeadSwimerActivate", &PlayerController::DeadSwimerActivate)
      .op("CanPlayHappyAnimation", &PlayerController::CanPlayHappyAnimation)
      .op("StamponCertificate", &PlayerController::StamponCertificate)
      .op("StampToPlayer", &PlayerController::StampToPlayer);
}

// Instance is set here rather than in onStart because CareerProgress::onStart already requires it.
// The score must also be in place before onStart draws the bar.
void PlayerController::onCreate() {
  Instance = this;
  PlayerScore = 10.f;
}

void PlayerController::onStart() {
  GameManager::Instance->startingPoint = placement().position();
  initial();
  auto& names = enumNames(static_cast<Stages*>(nullptr));
  int32_t s = static_cast<int32_t>(stages);
  // stages is a setting and may hold a number outside the list, so it is checked before it is used
  // as an index.
  if (s >= 0 && s < static_cast<int32_t>(names.size())) log().info(names[static_cast<size_t>(s)]);
  else log().info("stage " + std::to_string(s));
}

void PlayerController::initial() {
  rb = object().get<RigidBody>();
  drawStageBar();
}

void PlayerController::drawStageBar() {
  // Rounds down as CareerProgress does for its thresholds: 24.9 shows as 24 and has not yet
  // reached a threshold of 25.
  GameManager::Instance->uiManager->SetStagesBar(static_cast<int32_t>(std::floor(PlayerScore)));
}

void PlayerController::PickItems(float value) {
  // The excess is dropped, not banked: 95 plus 10 gives 100, and a later loss of 5 gives 95.
  PlayerScore = clamp(PlayerScore + value, 0.f, 100.f);
  drawStageBar();
  GameManager::Instance->VibrationMobile(HapticTypes::LightImpact);
}

void PlayerController::PassoutFromGate(int32_t value) {
  PlayerScore = clamp(PlayerScore + static_cast<float>(value), 0.f, 100.f);
  drawStageBar();
}

void PlayerController::SetStages(int32_t, bool) {}

// Does not write stages itself. The caller sets that first, because BackToWalkAnimation later
// picks the walk from stages and not from this number.
void PlayerController::StageChange(int32_t number, bool IsEffectShow) {
  GameManager::Instance->PlaySound("StageChange");
  GameManager::Instance->VibrationMobile(HapticTypes::LightImpact);
  // A push or a stall holds its pose: the push's end walks on in the stage reached (BackToWalkAnimation).
  const std::string& pose = anim->state();
  if (pose != "Pushing" && pose != "Sleep") anim->setTrigger("Walk" + std::to_string(number));
  DressChange(number, IsEffectShow);
  cap->setActive(number == 4);
}

void PlayerController::DressChange(int32_t number, bool IsEffectShow) {
  // Hiding every outfit first means the previous one need not be known. The start of a level uses
  // this directly, with IsEffectShow false, to dress the character without the effect.
  for (auto& d : dress) d->setActive(false);
  // A number outside the outfits leaves them all hidden and skips the rest (checked: a content fault).
  at(dress, number)->setActive(true);
  if (IsEffectShow) stageChangeEffect->setActive(true);
}

// Plays only for a number above walkNumber: with walkNumber at 2, a 2 does nothing and a 3 plays.
// Clearing CanMoveForword stops PathFollower from adding distance until BackToWalkAnimation sets
// it again.
void PlayerController::CanPlayHappyAnimation(int32_t number) {
  if (!(walkNumber < number)) return;
  stageChangeEffect->setActive(true);
  anim->setTrigger("Happy");
  Instance->CanMoveForword = false;
}

void PlayerController::PlayAnimation(const std::string& name) { anim->setTrigger(name); }

// Releases both holds: isPlayerWalk lets PlayerMovement's physics step run again, and
// CanMoveForword lets PathFollower advance.
void PlayerController::BackToWalkAnimation() {
  playerMovement->isPlayerWalk = true;
  CanMoveForword = true;
  anim->setTrigger("Walk" + std::to_string(static_cast<int32_t>(stages)));
}

void PlayerController::CameraTurnToStamp(Animator* officerAnim) {
  engine().tweens().restart("CameraTurnToStamp");
  // Kept because StamponCertificate runs later and takes no argument. Both delays below count from
  // this call, so the certificate follows the stamp by 2, not 3.
  officer = officerAnim;
  invoke("StamponCertificate", 1.f);
  invoke("StampToPlayer", 3.f);
}

void PlayerController::StamponCertificate() {
  // The officer may be gone by the time the delayed call runs; the stamp is then skipped.
  if (Animator* o = officer.get()) o->setTrigger("Stamp");
}

void PlayerController::StampToPlayer() {
  engine().tweens().restart("CertificateToPlayer");
  GameManager::Instance->continueButton->setActive(true);
}

void PlayerController::SharkAttack() {
  anim->setTrigger("Attack");
  GameManager::Instance->PlaySound("Attack");
}

void PlayerController::DeadSwimerActivate(bool IsMaleSwimmer) {
  const auto& templ = IsMaleSwimmer ? DeadSwimmerMale : DeadSwimmerFemale;
  SceneObject& anchor = DeadSwimmerInstantiatePos.req("DeadSwimmerInstantiatePos");
  // Stops before the template is dereferenced and names the setting that is empty.
  if (!templ) throw ContentFault(std::string("no ") + (IsMaleSwimmer ? "DeadSwimmerMale" : "DeadSwimmerFemale") + " template");
  SceneObject* copy = scene().spawn(*templ, anchor.placement().position(), anchor.placement().rotation());
  if (copy) copy->setParent(&anchor, true);
}
