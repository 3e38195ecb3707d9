/*
 * Polls the stage bar and the player each frame and turns differences from the last remembered
 * values into HUD effects. A change in the target fill during a run launches a label with the
 * amount and restarts the pulse, while the number follows the animated fill and the stage name
 * follows the player. launch() takes labels from the pool in turn, and flightEnd() decides where
 * each one stops. Texts are rewritten only when their value changes.
 */
#include "ui/ScoreMeter.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/SceneTweenSet.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "platform/view/Camera.h"
#include "player/PlayerController.h"

using namespace eng;

void ScoreMeter::describe(TypeBuilder<ScoreMeter>& t) {
  t.setting("target", &ScoreMeter::target)
      .setting("animated", &ScoreMeter::animated)
      .setting("count", &ScoreMeter::count)
      .setting("stageName", &ScoreMeter::stageName)
      .setting("pulse", &ScoreMeter::pulse)
      .setting("pops", &ScoreMeter::pops)
      .setting("avoid", &ScoreMeter::avoid)
      .setting("good", &ScoreMeter::good)
      .setting("bad", &ScoreMeter::bad)
      .setting("flight", &ScoreMeter::flight);
}

std::string ScoreMeter::amountText(int32_t delta) {
  if (delta > 0) return "+" + std::to_string(delta);
  // Widened to 64 bits first, because negating the lowest 32-bit value would overflow.
  if (delta < 0) return "\u2212" + std::to_string(-static_cast<int64_t>(delta));
  return "0";
}

namespace {
// Rounds to whole percent, so 0.637 reads as 64 and a change too small to move the rounded number
// launches nothing.
int32_t percent(const FillImage& f) { return static_cast<int32_t>(std::lround(f.fill() * 100.f)); }
}  // namespace

void ScoreMeter::onStart() {
  // Takes the bar's present value as the baseline, so it does not count as a change on the first
  // frame. Without a target the value stays at -1, which onFrame() also treats as nothing to
  // compare with.
  if (FillImage* t = target.get()) lastTarget_ = percent(*t);
}

void ScoreMeter::onFrame(float) {
  FillImage* t = target.get();
  FillImage* a = animated.get();
  if (!t || !a) return;
  const int32_t now = percent(*t);
  if (lastTarget_ >= 0 && now != lastTarget_) {
    GameManager* gm = GameManager::Instance.get();
    // Only the run's changes fly; the start's first drawing of the bar does not.
    if (gm && gm->isGameStart) {
      launch(now - lastTarget_);
      if (SceneTweenSet* p = pulse.get()) p->restartAll();
    }
  }
  // Remembered outside a run as well, so changes made before the start are not launched as one
  // large amount later.
  lastTarget_ = now;
  // The number follows the growing bar; at rest it is the score the bar was given.
  const int32_t shown = percent(*a);
  if (UiText* c = count.get(); c && shown != lastShown_) {
    c->setText(std::to_string(shown) + " %");
    lastShown_ = shown;
  }
  if (UiText* s = stageName.get()) {
    if (PlayerController* pc = PlayerController::Instance.get()) {
      const int32_t stage = static_cast<int32_t>(pc->stages);
      if (stage != lastStage_) {
        const auto& names = enumNames(static_cast<PlayerController::Stages*>(nullptr));
        if (stage >= 0 && stage < static_cast<int32_t>(names.size())) s->setText(names[static_cast<size_t>(stage)]);
        // Remembered even when the stage has no name; the label then keeps its previous text.
        lastStage_ = stage;
      }
    }
  }
}

void ScoreMeter::launch(int32_t delta) {
  SceneObject* pool = pops.get();
  UiText* c = count.get();
  Camera* cam = Camera::main(engine());
  PlayerController* pc = PlayerController::Instance.get();
  if (!pool || pool->childCount() == 0 || !c || !cam || !pc) return;
  // Goes round the pool: with three labels the fourth change takes the first one again, even if it
  // is still flying.
  if (nextPop_ >= static_cast<int32_t>(pool->childCount())) nextPop_ = 0;
  SceneObject& pop = pool->child(nextPop_++);
  UiText* label = pop.get<UiText>();
  if (!label) return;
  label->setText(amountText(delta));
  label->color = delta >= 0 ? good : bad;
  // From just over the character's head to the meter's number.
  const Vec3 from = cam->worldToScreen(pc->placement().position() + Vec3(0.f, 2.3f, 0.f));
  const UiRect* panel = avoid.get();
  PixelRect panelRect;
  if (panel && panel->object().activeInScene()) panelRect = panel->screenRect();
  const bool around = panel && panel->object().activeInScene();
  const Vec3 to = flightEnd(from, c->object().placement().position(), around ? &panelRect : nullptr, 0.6f * label->fontSize);
  // Switching off and on makes the label activate afresh even if it was still showing from an
  // earlier flight.
  pop.setActive(false);
  pop.setActive(true);
  pop.placement().setPosition({from.x, from.y, 0.f});
  pop.placement().setLocalScale(Vec3(1.4f, 1.4f, 1.f));
  Ref<SceneObject> ref(&pop);
  auto& tw = engine().tweens();
  // Tweens left from the label's earlier use would compete with the new ones, so they are dropped
  // before any are started.
  tw.kill(pop);
  // With flight at 0.55 s the label holds for 0.1 s and arrives at 0.65 s. The fade used with a
  // showing panel waits 0.45 s and takes 0.2 s, so it ends at that same moment.
  tw.sequence()
      .appendInterval(0.1f)
      .append(tw.move(pop, {to.x, to.y, 0.f}, flight).ease(Ease::Linear))
      .owner(*this)
      .onComplete([ref] {
        if (SceneObject* p = ref.get()) p->setActive(false);
      });
  tw.scale(pop, Vec3(0.8f, 0.8f, 1.f), 0.1f + flight).owner(*this);
  // Stopped short of the panel, it reads at full strength on the way and fades quickly where it stops.
  if (around) tw.sequence().appendInterval(std::max(0.f, flight - 0.1f)).append(tw.fade(pop, 0.f, 0.2f)).owner(*this);
}

Vec3 ScoreMeter::flightEnd(Vec3 from, Vec3 meter, const PixelRect* panel, float gap) {
  // Screen y grows upwards, so min.y is the panel's lower edge. Only heights are compared: the
  // meter is the end unless the flight starts below that edge and the meter lies above it.
  if (!panel || meter.y <= panel->min.y || from.y >= panel->min.y) return meter;
  // The panel lies between the character and the meter: rise towards the meter, stop short of the panel.
  const float y = panel->min.y - gap;
  // No room to rise below the panel, so the amount stays where it starts.
  if (y <= from.y) return from;
  // The checks above leave meter.y greater than from.y, so the divisor is positive. From (100,
  // 200) to a meter at (500, 1000), with the edge at 624 and a gap of 24, y is 600, the share 0.5
  // and the end (300, 600).
  const float share = (y - from.y) / (meter.y - from.y);
  return {from.x + (meter.x - from.x) * share, y, 0.f};
}
