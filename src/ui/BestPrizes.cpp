/*
 * Opening a chest runs from GetReward through a scale tween to reveal, which draws the amount and
 * hands payment to an OpenChest added to that chest. revealsPending_ covers the time between the
 * press and the reveal, payers_ the time from the reveal to the last batch. allPaid reads both,
 * and Continue waits on it before asking the GameManager for the next level.
 */
#include "ui/BestPrizes.h"

#include <algorithm>
#include <string>

#include "core/AudioManager.h"
#include "core/GameManager.h"
#include "platform/core/ContentFault.h"
#include "platform/core/Rng.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiText.h"
#include "ui/UiManager.h"

using namespace eng;

void BestPrizes::describe(TypeBuilder<BestPrizes>& t) {
  t.setting("key", &BestPrizes::key).setting("bottomButton", &BestPrizes::bottomButton);
  t.op("GetReward", &BestPrizes::GetReward).op("Continue", &BestPrizes::Continue);
}

void BestPrizes::GetReward(SceneObject* gemsParent) {
  SceneObject& chest = req(gemsParent, "the chest passed to GetReward");
  if (Button* b = chest.get<Button>()) b->setInteractable(false);
  for (auto& o : opened_)
    if (o.get() == &chest) return;  // a second press of one chest: already counted
  opened_.emplace_back(&chest);
  totalchestOpen = addSat(totalchestOpen, 1);
  int32_t n = totalchestOpen;
  // Only the first three chests light a key mark and pay, so `key` needs at least three entries. A
  // further chest is still counted but just shows the continue control again.
  if (n <= 3) {
    log().info("total  = " + std::to_string(key.size()));
    at(key, n - 1)->setActive(true);
    Ref<BestPrizes> self(this);
    Ref<SceneObject> chestRef(&chest);
    // Raised before the tween starts, so allPaid stays false while no payer is registered yet. The
    // callback lowers it even when the chest is gone; otherwise Continue would wait forever.
    revealsPending_ += 1;
    engine().tweens().scale(chest.child(1), Vec3(0.5f), 0.25f).owner(*this).onComplete([self, chestRef] {
      BestPrizes* prizes = self.get();
      SceneObject* c = chestRef.get();
      if (!prizes) return;
      prizes->revealsPending_ -= 1;
      if (c) prizes->reveal(*c);
    });
    if (n < 3) return;
  }
  bottomButton->setActive(true);
}

void BestPrizes::reveal(SceneObject& chest) {
  chest.child(1).setActive(false);
  SceneObject& prize = chest.child(2);
  prize.setActive(true);
  engine().tweens().scale(prize, kVecOne, 0.25f).owner(*this);
  // The one draw sets both the label and the number of batches: 7 shows 35 and pays 7 batches of
  // 5.
  int32_t c = rng().range(1, 10);  // 1 to 9
  req(prize.child(0).get<RichText>(), "the prize's amount label").setText(std::to_string(c * 5));
  OpenChest& payer = chest.add<OpenChest>();
  payers_.emplace_back(&payer);
  payer.GiveReward(c);
}

bool BestPrizes::allPaid() const {
  if (revealsPending_ > 0) return false;
  return std::all_of(payers_.begin(), payers_.end(), [](const Ref<OpenChest>& p) {
    const OpenChest* chest = p.get();
    // A payer that no longer exists counts as paid, so it cannot hold up the move to the next
    // level.
    return !chest || chest->paidAll();
  });
}

void BestPrizes::Continue() {
  if (continuing_) return;  // one move on
  continuing_ = true;
  startRoutine(continueWhenPaid());
}

Routine BestPrizes::continueWhenPaid() {
  // Gems still on their way would be lost with the reload: wait for the last batch (at most about a second).
  while (!allPaid()) co_await nextFrame();
  GameManager::Instance.req("GameManager").Next();
}

// ---- OpenChest ----

void OpenChest::describe(TypeBuilder<OpenChest>& t) {
  t.op("GiveReward", &OpenChest::GiveReward).op("MoveGems", &OpenChest::MoveGems);
}

void OpenChest::GiveReward(int32_t counter) {
  length = counter;
  invokeRepeating("MoveGems", 0.05f, 0.1f);
}

void OpenChest::MoveGems() {
  index = addSat(index, 1);
  GlobalAudioPlayer::Play("Counting");
  // The call that reaches `length` stops the repeat but still pays its own batch below: with
  // length 3, index goes 1, 2, 3 and 15 gems are paid.
  if (index >= length) cancelInvoke("MoveGems");
  int32_t dx = rng().range(-50, 50);
  int32_t dy = rng().range(-50, 50);
  Vec3 from = placement().position() + Vec3(static_cast<float>(dx), static_cast<float>(dy), 0.f);
  GameManager::Instance.req("GameManager").uiManager.req("uiManager").UpdateGemsCountTxt(from, 5);
}
