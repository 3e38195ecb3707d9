/*
 * Flies gem images to the HUD counter and, for a reward flight, adds the gems to the stored total
 * as they land. Activating the controller starts it: each child gem spreads from the starting
 * point to its own spot, then flies to the target, makes the icon pop and is credited in
 * landing(). The steps are chained by tween callbacks that carry no gem, so index, index1 and
 * index2 count the gems spread, sent on and landed, and each picks the next child in order.
 * GemsMove is a separate single flight that changes only visuals.
 */
#include "ui/GemsCollectionControll.h"

#include "core/GameManager.h"
#include "platform/audio/SoundSource.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "ui/UiManager.h"

using namespace eng;

void GemsCollectionControll::describe(TypeBuilder<GemsCollectionControll>& t) {
  t.setting("totalCash", &GemsCollectionControll::totalCash)
      .setting("TargetPosition", &GemsCollectionControll::TargetPosition)
      .setting("StartingPosition", &GemsCollectionControll::StartingPosition)
      .setting("Position2d", &GemsCollectionControll::Position2d);
  t.op("Deactive", &GemsCollectionControll::Deactive);
}

int32_t GemsCollectionControll::imageCount() const { return static_cast<int32_t>(object().childCount()); }

void GemsCollectionControll::onActivate() {
  // The three counters must be back at 0 before NextCashFloat(), which takes its first child from
  // index and does not reset it.
  index = index1 = index2 = 0;
  paid_ = false;
  credited_ = 0.0;
  // The shares are worked out from this copy, so a change to totalCash during the flight does not
  // alter them.
  reward_ = totalCash;
  NextCashFloat();
  int32_t n = imageCount();
  if (n == 0) {
    // No images to fly: credit the whole amount at once.
    pricepercash = totalCash;
    GameManager::Instance->uiManager->creditGems(totalCash);
    paid_ = true;
    object().setActive(false);
    if (whenPaid) whenPaid();
    return;
  }
  pricepercash = totalCash / static_cast<float>(n);
}

void GemsCollectionControll::NextCashFloat() {
  auto& tw = engine().tweens();
  Ref<GemsCollectionControll> self(this);
  for (int32_t i = 0; i < imageCount(); ++i) {
    SceneObject& gem = object().child(index);
    // The gem's place in the layout is where it spreads to, so it has to be read before the gem is
    // moved to the starting point.
    Vec3 spot = gem.placement().position();
    gem.setActive(true);
    gem.placement().setPosition(StartingPosition->placement().position());
    mySequence = tw.sequence()
                     .append(tw.move(gem, spot, 0.35f).ease(Ease::InSine).onComplete([self] {
                       if (auto* c = self.get()) c->MoveToTarget();
                     }))
                     .prependInterval(static_cast<float>(i) * 0.025f)
                     .owner(*this);
    index += 1;
  }
}

void GemsCollectionControll::MoveToTarget() {
  auto& tw = engine().tweens();
  Ref<GemsCollectionControll> self(this);
  // Gems reach their spots in child order because of the stagger, so the next index1 is the gem
  // that has just arrived. The same stagger is applied again here: the gem at index 4 waits 0.1 s,
  // spreads for 0.35 s, waits 0.1 s and flies for 1 s, reaching the target after 1.55 s.
  SceneObject& gem = object().child(index1);
  mySequence = tw.sequence()
                   .append(tw.move(gem, TargetPosition->placement().position(), 1.f).ease(Ease::InSine).onComplete([self] {
                     if (auto* c = self.get()) c->AnimateCashs();
                   }))
                   .append(tw.scale(gem, kVecOne, 1.f))
                   .prependInterval(static_cast<float>(index1) * 0.025f)
                   .owner(*this);
  index1 += 1;
}

void GemsCollectionControll::AnimateCashs() {
  SoundSource* src = object().get<SoundSource>();
  // After the second-to-last landing the controller is inactive and its source silent: the last share lands quietly.
  if (src && !src->isPlaying() && GameManager::Instance->sound() && object().activeInScene()) src->play();
  SceneObject& icon = req(TargetPosition->parent(), "parent of TargetPosition");
  icon.placement().setLocalScale(Vec3(1.1f));
  Ref<GemsCollectionControll> self(this);
  // The credit waits for this short shrink, as landing() runs from its completion.
  engine().tweens().scale(icon, kVecOne, 0.02f).onComplete([self] {
    if (auto* c = self.get()) c->landing();
  });
}

void GemsCollectionControll::landing() {
  object().child(index2).setActive(false);
  index2 += 1;
  // True from the second-to-last landing on: with ten gems the controller goes inactive at the
  // ninth, and the tenth still comes through here to be credited.
  if (index2 >= imageCount() - 1) {
    object().setActive(false);
    if (SoundSource* src = object().get<SoundSource>()) src->pause();
  }
  // Each landing brings the flight's credit to its share of the whole, measured on the stored total: float
  // shares added one by one came out short (ten of 3.3 stored 32.999996), the last pays what is left.
  const int32_t n = imageCount();
  // For a reward of 33 over ten gems, the third landing owes 9.9 in total; with 6.6 already
  // credited it asks for 3.3.
  const double owed = index2 >= n ? reward_ : reward_ * index2 / n;
  // Adds up what creditGems() returns, not what was asked for, so a difference is made up by the
  // next landing.
  credited_ += GameManager::Instance->uiManager->creditGems(owed - credited_);
  if (index2 >= imageCount() && !paid_) {
    // Set before the callback, so that whenPaid already sees paid() as true and runs once per
    // flight.
    paid_ = true;
    if (whenPaid) whenPaid();
  }
}

void GemsCollectionControll::Deactive() {
  object().setActive(false);
  if (SoundSource* src = object().get<SoundSource>()) src->pause();
}

// ---- GemsMove ----

void GemsMove::describe(TypeBuilder<GemsMove>& t) {
  t.setting("startingPosition", &GemsMove::startingPosition);
  t.op("AnimateCoins", &GemsMove::AnimateCoins);
}

// The launcher has to set startingPosition before activating the object, since it is read here.
// The flight takes 0.35 to 0.55 s while the image grows from half to full size in 0.4 s, so a
// short flight can land before the growth is done.
void GemsMove::onActivate() {
  placement().setPosition(startingPosition);
  float t = rng().range(0.2f, 0.4f);
  SceneObject& target = GameManager::Instance->uiManager->gamePlay.gemsTargetPosition.req("gemsTargetPosition");
  Ref<GemsMove> self(this);
  auto& tw = engine().tweens();
  tw.move(object(), target.placement().position(), t + 0.15f).ease(Ease::InSine).onComplete([self] {
    if (auto* g = self.get()) g->AnimateCoins();
  });
  placement().setLocalScale(Vec3(0.5f));
  tw.scale(object(), kVecOne, 0.4f);
}

// Landing makes the counter's icon jump to half size and grow back over 0.5 s, then hides the gem;
// no gems are credited here.
void GemsMove::AnimateCoins() {
  SceneObject& target = GameManager::Instance->uiManager->gamePlay.gemsTargetPosition.req("gemsTargetPosition");
  target.placement().setLocalScale(Vec3(0.5f));
  engine().tweens().scale(target, kVecOne, 0.5f);
  object().setActive(false);
}
