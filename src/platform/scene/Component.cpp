/*
 * Ties a component to what surrounds it: the accessors walk from its object to the scene and the
 * engine, and delayed calls and routines go to the engine's scheduler with this component as their
 * owner. Apart from typeName, setEnabled and live, these methods use object_ unchecked, so they
 * need a component already attached to an object.
 */
#include "platform/scene/Component.h"

#include "platform/engine/Engine.h"
#include "platform/scene/FaultBoundary.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Scheduler.h"

namespace eng {

Component::~Component() = default;

Placement& Component::placement() const { return object_->placement(); }
Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->engine(); }
const std::string& Component::typeName() const {
  static const std::string unknown = "Component";
  return type_ ? type_->name : unknown;
}
void Component::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  // The flag has changed by now, so live() already gives the new answer while the scene updates
  // its lists.
  if (object_) object_->scene().syncHookLists(*this);
  if (!created_ || !object_->activeInScene() || object_->destroyed()) return;
  if (on && !activeHooked_) {
    // Set before the hook runs: an onActivate that disables its own component gets its
    // onDeactivate at once, and one that faults still gets it later.
    activeHooked_ = true;
    guarded(log(), this, "onActivate", [&] { onActivate(); });
  } else if (!on && activeHooked_) {
    activeHooked_ = false;
    guarded(log(), this, "onDeactivate", [&] { onDeactivate(); });
  }
}

bool Component::live() const { return enabled_ && object_ && object_->activeInScene() && !object_->destroyed(); }

void Component::invoke(std::string_view operation, float delay) { engine().scheduler().invoke(*this, operation, delay); }
void Component::invokeRepeating(std::string_view operation, float firstDelay, float interval) {
  engine().scheduler().invokeRepeating(*this, operation, firstDelay, interval);
}
void Component::cancelInvoke(std::string_view operation) { engine().scheduler().cancel(*this, operation); }
void Component::cancelInvoke() { engine().scheduler().cancelAll(*this); }
bool Component::isInvoking(std::string_view operation) const { return engine().scheduler().isInvoking(*this, operation); }
void Component::startRoutine(Routine routine) { engine().scheduler().start(*this, std::move(routine)); }
void Component::stopRoutines() { engine().scheduler().stopRoutines(*this); }
DiagLog& Component::log() const { return engine().log(); }
Rng& Component::rng() const { return engine().rng(); }

}  // namespace eng
