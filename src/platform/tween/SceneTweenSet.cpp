/*
 * Turns configured records into tweens of the engine's tween system and keeps their handles for
 * the operations to steer. Creation stores one handle per record, inert where nothing was made, so
 * made_[i] belongs to tweens[i]; restarting by identifier relies on that pairing. Calls on a
 * handle whose tween has ended do nothing.
 */
#include "platform/tween/SceneTweenSet.h"

#include "platform/core/DiagLog.h"
#include "platform/engine/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/TweenSystem.h"

namespace eng {

const std::vector<std::string>& enumNames(TweenKind*) {
  static const std::vector<std::string> names{"move", "localMove", "rotate", "worldRotate", "scale", "fade", "path"};
  return names;
}

void TweenRecord::describe(RecordBuilder<TweenRecord>& r) {
  r.field("id", &TweenRecord::id)
      .field("kind", &TweenRecord::kind)
      .field("target", &TweenRecord::target)
      .field("to", &TweenRecord::to)
      .field("alpha", &TweenRecord::alpha)
      .field("points", &TweenRecord::points)
      .field("duration", &TweenRecord::duration)
      .field("delay", &TweenRecord::delay)
      .field("ease", &TweenRecord::ease)
      .field("loops", &TweenRecord::loops)
      .field("loopType", &TweenRecord::loopType)
      .field("relative", &TweenRecord::relative)
      .field("autoPlay", &TweenRecord::autoPlay);
}

void SceneTweenSet::describe(TypeBuilder<SceneTweenSet>& t) {
  t.setting("tweens", &SceneTweenSet::tweens);
  t.op("Play", &SceneTweenSet::play);
  t.op("Pause", &SceneTweenSet::pause);
  t.op("Restart", &SceneTweenSet::restart);
  t.op("RestartAll", &SceneTweenSet::restartAll);
  t.op("Kill", &SceneTweenSet::kill);
}

void SceneTweenSet::onCreate() {
  TweenSystem& ts = engine().tweens();
  made_.clear();
  made_.reserve(tweens.size());
  for (size_t i = 0; i < tweens.size(); ++i) {
    const TweenRecord& r = tweens[i];
    // Named only when something is told: a set made in play builds no text.
    auto where = [&] { return "tween set on '" + object().path() + "', tween " + std::to_string(i) + " '" + r.id + "'"; };
    // An unset reference means the set's own object; one that was set but no longer resolves is
    // reported below.
    SceneObject* target = r.target.id().null() ? &object() : r.target.get();
    Tween t;
    if (!target) {
      log().warning(where() + ": its target is gone; not made");
    } else {
      switch (r.kind) {
        case TweenKind::Move: t = ts.move(*target, r.to, r.duration); break;
        case TweenKind::LocalMove: t = ts.moveLocal(*target, r.to, r.duration); break;
        case TweenKind::Rotate: t = ts.rotate(*target, r.to, r.duration); break;
        case TweenKind::WorldRotate: t = ts.rotateWorld(*target, r.to, r.duration); break;
        case TweenKind::Scale: t = ts.scale(*target, r.to, r.duration); break;
        case TweenKind::Fade: t = ts.fade(*target, r.alpha, r.duration); break;
        case TweenKind::Path:
          if (r.points.empty()) log().warning(where() + ": a path needs at least one point; not made");
          else t = ts.path(*target, r.points, r.duration);
          break;
        default: log().warning(where() + ": unknown kind " + std::to_string(int(r.kind)) + "; not made"); break;
      }
    }
    if (t.alive()) {
      // Seven names make 7 the first value refused; the tween then keeps the ease it was made
      // with.
      if (int(r.ease) >= int(enumNames(static_cast<Ease*>(nullptr)).size()))
        log().warning(where() + ": unknown ease " + std::to_string(int(r.ease)) + "; out-quadratic used");
      else t.ease(r.ease);
      t.delay(r.delay).loops(r.loops, r.loopType).relative(r.relative).autoKill(false).owner(*this).id(r.id);
      // Paused before its first update, so its start value is read only once it plays.
      if (!r.autoPlay) t.pause();
    }
    made_.push_back(t);
  }
}

// Ends the tweens now, not when a later pass finds their owner gone.
void SceneTweenSet::onDestroy() { kill(); }

// Only lifts a pause: a completed tween stays at its end until restarted.
void SceneTweenSet::play() {
  for (const Tween& t : made_) t.play();
}

void SceneTweenSet::pause() {
  for (const Tween& t : made_) t.pause();
}

void SceneTweenSet::restart(const std::string& id) {
  // Both bounds are needed because tweens is public and may change length after creation. Records
  // sharing an identifier all restart.
  for (size_t i = 0; i < made_.size() && i < tweens.size(); ++i)
    if (tweens[i].id == id) made_[i].restart();
}

// Also starts tweens still waiting with autoPlay off, since a restart clears the pause.
void SceneTweenSet::restartAll() {
  for (const Tween& t : made_) t.restart();
}

// The handles stay in made_ but turn inert, so a later play or restart cannot revive these tweens.
void SceneTweenSet::kill() {
  for (const Tween& t : made_) t.kill();
}

}  // namespace eng
