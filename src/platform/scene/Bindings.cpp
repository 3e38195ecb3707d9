/*
 * Lets scene data call operations on other objects. At load, check() turns the names in each
 * BindingCall into a component and a typed argument, and reports what does not fit; in play, run()
 * carries the calls out, so it relies on check() having gone over them first. The two components
 * at the end fire when a tagged object enters a trigger, or when their own object is activated, at
 * once or after a delay.
 */
#include "platform/scene/Bindings.h"

#include "platform/engine/Engine.h"
#include "platform/scene/FaultBoundary.h"
#include "platform/time/Scheduler.h"

namespace eng {

// The resolved component, the fixed argument and the pass-value flag are not registered as fields:
// check() fills them in.
void BindingCall::describe(RecordBuilder<BindingCall>& r) {
  r.field("target", &BindingCall::target)
      .field("component", &BindingCall::component)
      .field("operation", &BindingCall::operation)
      .field("arg", &BindingCall::arg)
      .field("activate", &BindingCall::activate);
}

// An error does not end the loop; the next call is still looked at, so one load can report several
// bad calls.
void BindingSet::check(std::vector<BindingCall>& calls, LoadContext& ctx) {
  for (size_t i = 0; i < calls.size(); ++i) {
    BindingCall& c = calls[i];
    std::string at = "call " + std::to_string(i) + ": ";
    SceneObject* target = c.target.get();
    if (!target) {
      ctx.error(at + "expected a target object");
      continue;
    }
    // No skip to the next call here, so mistakes in the operation are reported as well.
    if (!c.activate.is_null() && !c.activate.is_boolean()) ctx.error(at + "activate expects true or false");
    // A call may do nothing but switch its target on or off. It needs no component, so the checks
    // below are passed over.
    if (c.operation.empty()) {
      if (c.activate.is_null()) ctx.error(at + "expected an operation or activate");
      continue;
    }
    const ComponentType* type = TypeRegistry::global().find(c.component);
    if (!type) {
      ctx.error(at + "unknown component type \"" + c.component + "\"");
      continue;
    }
    Component* comp = target->get(*type);
    if (!comp) {
      ctx.error(at + "object '" + target->path() + "' has no " + c.component);
      continue;
    }
    const OperationDesc* op = type->findOperation(c.operation);
    if (!op) {
      ctx.error(at + c.component + " has no operation \"" + c.operation + "\"");
      continue;
    }
    c.resolved = comp;
    const nlohmann::json& a = c.arg;
    bool ok = true;
    // The text "$value" stands for whatever the binding is fired with, so no literal is converted.
    // It is tested before the argument's kind, so a text operation cannot be given this string
    // literally.
    if (a.is_string() && a.get<std::string>() == "$value") {
      c.passValue = true;
    } else {
      switch (op->arg) {
        case ArgKind::None: ok = a.is_null(); c.fixed = Arg::none(); break;
        case ArgKind::Bool: ok = a.is_boolean(); if (ok) c.fixed = Arg::ofBool(a.get<bool>()); break;
        case ArgKind::Int:
          // The range is tested in 64 bits before narrowing, so 3000000000 is refused instead of
          // wrapping round. A number written as 2.0 is refused too, as it is not stored as an
          // integer.
          ok = a.is_number_integer() && a.get<int64_t>() >= INT32_MIN && a.get<int64_t>() <= INT32_MAX;
          if (ok) c.fixed = Arg::ofInt(int32_t(a.get<int64_t>()));
          break;
        // Whole numbers are accepted as well: 2 becomes 2.0.
        case ArgKind::Float: ok = a.is_number(); if (ok) c.fixed = Arg::ofFloat(a.get<float>()); break;
        case ArgKind::Text: ok = a.is_string(); if (ok) c.fixed = Arg::ofText(a.get<std::string>()); break;
        case ArgKind::Object:
        case ArgKind::Component: {
          ok = a.is_string() || a.is_null();
          // Null is a valid argument here: only the kind is set, and no object is looked up. A
          // wrong type leaves the same way and is reported after the switch.
          if (!ok || a.is_null()) {
            c.fixed.kind = op->arg;
            break;
          }
          SceneObject* o = ctx.resolve(a.get<std::string>());
          if (!o) {
            ctx.error(at + "no object at path \"" + a.get<std::string>() + "\" for the argument");
            // Goes on to the next call, not just out of the switch, so the general message at the
            // end does not repeat this error.
            continue;
          }
          if (op->arg == ArgKind::Object) c.fixed = Arg::ofObject(o);
          else {
            // The operation may not say which component type it wants; without one nothing can
            // match, and the argument is reported as an error.
            const ComponentType* want = op->componentType ? op->componentType() : nullptr;
            Component* target2 = want ? o->get(*want) : nullptr;
            if (!target2) {
              ctx.error(at + "object '" + o->path() + "' has no " + (want ? want->name : std::string("such component")) + " for the argument");
              continue;
            }
            c.fixed = Arg::ofComponent(target2);
          }
          break;
        }
      }
    }
    if (!ok) ctx.error(at + c.component + "." + c.operation + " expects " + argKindName(op->arg) + ", got " + a.dump());
  }
}

// Calls run in list order, each in its own guard. The outer guard is given the owner, the inner
// one the component and operation being called.
void BindingSet::run(Component& owner, std::vector<BindingCall>& calls, const Arg* value) {
  DiagLog& log = owner.engine().log();
  for (auto& c : calls) {
    // The loader made sure the target was there: gone now, it was destroyed in play (a clean-up volume took
    // the character), and there is nothing left to call. Quiet, like every follower of a destroyed object.
    if (c.target.absent()) continue;
    guarded(log, &owner, "binding", [&] {
      // Activation comes before the operation, so a call can switch an object on and then use it.
      // A null `activate` leaves its state alone.
      if (c.activate.is_boolean()) c.target->setActive(c.activate.get<bool>());
      // Returns from the lambda only: the loop goes on with the next call.
      if (c.operation.empty()) return;
      Component& comp = c.resolved.req(c.component.c_str());
      // check() stored the component but not the operation, so it is found again by name.
      const OperationDesc* op = comp.type().findOperation(c.operation);
      if (!op) return;
      // The fired value is used only when the call asked for it and one was given; otherwise the
      // fixed argument is.
      const Arg& arg = c.passValue && value ? *value : c.fixed;
      guarded(log, &comp, c.operation.c_str(), [&] { op->call(comp, arg); });
    });
  }
}

void TriggerBinding::describe(TypeBuilder<TriggerBinding>& t) {
  t.setting("tag", &TriggerBinding::tag).setting("calls", &TriggerBinding::calls);
  // As a named operation, Fire can itself be the target of another binding's call, so bindings can
  // be chained.
  t.op("Fire", &TriggerBinding::fire);
}

void ActivationBinding::describe(TypeBuilder<ActivationBinding>& t) {
  t.setting("delay", &ActivationBinding::delay).setting("calls", &ActivationBinding::calls);
  t.op("Fire", &ActivationBinding::fire);
}

void ActivationBinding::onActivate() {
  // Zero or a negative delay fires inside this very call, without going through the scheduler.
  if (delay <= 0.f) {
    fire();
    return;
  }
  // The lambda holds a Ref instead of `this`, because the component may be gone when the delay
  // ends; get() is then null and nothing fires.
  Ref<ActivationBinding> self(this);
  engine().scheduler().after(delay, [self] {
    if (auto* b = self.get()) b->fire();
  }, this);
}

void TriggerBinding::onTriggerEnter(SceneObject& other) {
  // Nothing here remembers earlier entries, so a matching object that leaves and comes back fires
  // again.
  if (other.compareTag(tag)) fire();
}

}  // namespace eng
