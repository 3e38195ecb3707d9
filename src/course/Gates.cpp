/*
 * Turns the player's contact with course elements into score, sound and effects. A gate pair
 * passes its good or bad score to PlayerController, a pickup hands over its own score and then
 * fades away, and a gem reports to the HUD through GameManager. Gates and pickups block a second
 * trigger with a flag, while a gem just switches its object off.
 */
#include "course/Gates.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "platform/view/Camera.h"
#include "platform/view/Material.h"
#include "player/PlayerController.h"
#include "ui/UiManager.h"

using namespace eng;

void Gates::describe(TypeBuilder<Gates>& t) {
  t.setting("titleGood", &Gates::titleGood)
      .setting("titleBad", &Gates::titleBad)
      .setting("goodScore", &Gates::goodScore)
      .setting("BadScore", &Gates::BadScore)
      .setting("textTitleBad", &Gates::textTitleBad)
      .setting("textTitleGood", &Gates::textTitleGood);
  t.op("PassoutFromGoodGate", &Gates::PassoutFromGoodGate);
}

void Gates::onStart() {
  textTitleGood->setText(titleGood);
  textTitleBad->setText(titleBad);
}

void Gates::PassoutFromGoodGate(bool quality) {
  // One flag serves both sides, so going through one gate also closes the other.
  if (isTriger) return;
  isTriger = true;
  GameManager& gm = GameManager::Instance.req("GameManager");
  gm.VibrationMobile(HapticTypes::LightImpact);
  gm.PlaySound("DoorPass");
  PlayerController::Instance->PassoutFromGate(quality ? goodScore : BadScore);
}

void AccessoriesItem::describe(TypeBuilder<AccessoriesItem>& t) {
  t.setting("Score", &AccessoriesItem::Score)
      .setting("rendererItem", &AccessoriesItem::rendererItem)
      .setting("matTransparent", &AccessoriesItem::matTransparent)
      .setting("effect", &AccessoriesItem::effect)
      .setting("ExtraRender", &AccessoriesItem::ExtraRender);
  t.op("PickItem", &AccessoriesItem::PickItem);
}

void AccessoriesItem::onTriggerEnter(SceneObject& other) {
  if (isPickItem || !other.compareTag("Player")) return;
  PickItem();
  isPickItem = true;
}

void AccessoriesItem::PickItem() {
  GameManager& gm = GameManager::Instance.req("GameManager");
  gm.VibrationMobile(HapticTypes::LightImpact);
  gm.PlaySound("Pick");
  PlayerController::Instance->PickItems(Score);
  EffectControll();
}

void AccessoriesItem::EffectControll() {
  if (SceneObject* extra = ExtraRender.get()) extra->setActive(false);
  if (effect) scene().spawn(*effect, placement().position(), kQuatIdentity);
  MeshRenderer* r = rendererItem.get();
  if (!r) {
    object().setActive(false);
    return;
  }
  // The colour is set after the material swap, so that it lands on the transparent material and
  // the fade starts from full opacity.
  r->setMaterial(matTransparent.get());
  r->material().color = Color(1.f, 1.f, 1.f, 1.f);
  // The item may be gone when the fade ends, so the callback asks this reference instead of
  // holding a bare pointer.
  Ref<SceneObject> self(&object());
  auto& tw = engine().tweens();
  tw.fade(r->object(), 0.f, 0.2f).onComplete([self] {
    if (SceneObject* o = self.get()) o->setActive(false);
  });
  // The fade hides the item after 0.2 s, about halfway through this growth.
  tw.scale(object(), Vec3(1.5f), 0.4f);
}

void Gems::describe(TypeBuilder<Gems>& t) {
  t.setting("ExplosionEffect", &Gems::ExplosionEffect).setting("isMagnetMoveToPlayer", &Gems::isMagnetMoveToPlayer);
  t.op("collectStar", &Gems::collectStar);
}

void Gems::collectStar() {
  Camera* cam = Camera::main(engine());
  // Checked before the count and the effect, so a missing camera leaves the gem uncollected.
  if (!cam) throw ContentFault("no main camera");
  Vec3 pos = placement().position();
  Vec3 screen = cam->worldToScreen(pos);
  GameManager::Instance->uiManager->UpdateGemsCountTxt(screen, 1);
  if (ExplosionEffect) scene().spawn(*ExplosionEffect, pos + Vec3(0.f, 1.f, 0.f), kQuatIdentity);
  object().setActive(false);
}
